/*
 * Loads a small shared library and calls its functions through signatures described at run time. A
 * call takes three steps: look up the export, Prepare an interface with the result and argument
 * types, then Call it with an array of addresses, one for each argument. The result comes back in
 * a NativeResult, read through the member that fits the prepared result type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/os/library.h"
#include "platform/os/native_call.h"

namespace {

using plat::NativeResult;
using plat::NativeType;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; callers assert on
// the handle themselves, since null comes back when loading fails.
void* TestLibrary() {
    void* module = plat::LoadLibraryA(QN_TEST_NATIVE_LIBRARY);
    EXPECT_NE(module, nullptr) << plat::LastLibraryError();
    return module;
}

TEST(LibraryTest, LoadsByPathOrByMappedNameAndFindsExports) {
    void* module = TestLibrary();
    ASSERT_NE(module, nullptr);
    EXPECT_NE(plat::GetProcAddress(module, "qn_add"), nullptr);
    EXPECT_EQ(plat::GetProcAddress(module, "qn_no_such_function"), nullptr);
    EXPECT_NE(std::string(plat::LastLibraryError()), "");

    // A Windows-style name is not turned into a file name by guessing...
    EXPECT_EQ(plat::LoadLibraryA("qntest.dll"), nullptr);
    // ...but a mapping names the file it stands for.
    plat::SetLibraryPath("qntest.dll", QN_TEST_NATIVE_LIBRARY);
    EXPECT_STREQ(plat::MappedLibraryPath("qntest.dll"), QN_TEST_NATIVE_LIBRARY);
    // The mapped name must give the very handle that loading by path gave, not a second module.
    EXPECT_EQ(plat::LoadLibraryA("qntest.dll"), module);
    // A null path removes the mapping, which would otherwise outlast this test and break the
    // unmapped check above if it ran again in the same process.
    plat::SetLibraryPath("qntest.dll", nullptr);
    EXPECT_EQ(plat::MappedLibraryPath("qntest.dll"), nullptr);

    EXPECT_EQ(plat::LoadLibraryA(""), nullptr);
    EXPECT_EQ(plat::LoadLibraryA("/no/such/dir/libnothing.so"), nullptr);
}

TEST(NativeCallTest, PassesEachTypeByValueAndTakesEachResult) {
    void* module = TestLibrary();
    ASSERT_NE(module, nullptr);

    const NativeType mixedTypes[] = {NativeType::kInt32, NativeType::kDouble, NativeType::kInt16,
                                     NativeType::kFloat, NativeType::kBool8,  NativeType::kDouble};
    plat::NativeCallInterface mixed;
    ASSERT_TRUE(mixed.Prepare(NativeType::kInt32, mixedTypes, 6));
    EXPECT_EQ(mixed.GetArgumentCount(), 6);
    // The weights in qn_mixed make a misplaced argument show: these values give 3468, while
    // swapping the two doubles 4 and 7 would give 3765.
    int32_t a = 3;
    double d = 4;
    int16_t s = 5;
    float f = 6;
    uint8_t flag = 1;
    double e = 7;
    // Untyped addresses in the order of mixedTypes; each variable's C++ type has to fit its entry
    // there, as the pointer itself carries no type.
    void* arguments[] = {&a, &d, &s, &f, &flag, &e};
    NativeResult result;
    mixed.Call(plat::GetProcAddress(module, "qn_mixed"), arguments, result);
    EXPECT_EQ(result.int32, 3000 + 400 + 50 + 6 + 5 + 7);

    struct Case {
        const char* name;
        NativeType type;
        const char* function;
    };
    const Case cases[] = {{"short", NativeType::kInt16, "qn_negate16"},
                          {"float", NativeType::kFloat, "qn_half"},
                          {"double", NativeType::kDouble, "qn_twice"},
                          {"boolean", NativeType::kBool8, "qn_not"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::NativeCallInterface call;
        // The functions in the table take and return the same type, so c.type serves as the result
        // type and as an argument list of one.
        ASSERT_TRUE(call.Prepare(c.type, &c.type, 1));
        int16_t s16 = 1234;
        float f32 = 5;
        double f64 = 1.25;
        uint8_t b = 0;
        void* value = c.type == NativeType::kInt16    ? static_cast<void*>(&s16)
                      : c.type == NativeType::kFloat  ? static_cast<void*>(&f32)
                      : c.type == NativeType::kDouble ? static_cast<void*>(&f64)
                                                      : static_cast<void*>(&b);
        NativeResult r;
        call.Call(plat::GetProcAddress(module, c.function), &value, r);
        if (c.type == NativeType::kInt16)
            EXPECT_EQ(r.int16, -1234);
        else if (c.type == NativeType::kFloat)
            EXPECT_EQ(r.single, 2.5f);
        else if (c.type == NativeType::kDouble)
            EXPECT_EQ(r.number, 2.5);
        else
            EXPECT_EQ(r.flag, 1);
    }

    plat::NativeCallInterface text;
    ASSERT_TRUE(text.Prepare(NativeType::kPointer, nullptr, 0));
    NativeResult greeting;
    text.Call(plat::GetProcAddress(module, "qn_greeting"), nullptr, greeting);
    EXPECT_STREQ(static_cast<const char*>(greeting.pointer), "hello");
}

TEST(NativeCallTest, WritesThroughPointersAndRefusesVoidArguments) {
    void* module = TestLibrary();
    ASSERT_NE(module, nullptr);
    plat::NativeCallInterface call;
    const NativeType pointer = NativeType::kPointer;
    ASSERT_TRUE(call.Prepare(NativeType::kInt32, &pointer, 1));
    int32_t number = 5;
    int32_t* address = &number;
    // Holds the address of the pointer variable, not the pointer: with &number here, the value 5
    // would itself be passed as the address to write to. Passed rightly, qn_bump turns 5 into 15
    // and returns 99.
    void* arguments[] = {&address};
    NativeResult result;
    call.Call(plat::GetProcAddress(module, "qn_bump"), arguments, result);
    EXPECT_EQ(result.int32, 99);
    EXPECT_EQ(number, 15);

    // The void type comes second, so a check of the first argument alone would miss it.
    const NativeType bad[] = {NativeType::kInt32, NativeType::kVoid};
    EXPECT_FALSE(call.Prepare(NativeType::kInt32, bad, 2));
    // The same object was prepared successfully above, so a refused Prepare must also drop the
    // earlier signature.
    EXPECT_FALSE(call.IsPrepared());
}

} // namespace

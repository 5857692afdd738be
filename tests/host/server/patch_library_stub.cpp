// A stand-in for the outside patch library, loaded by the self-update tests:
// it answers the status that QN_TEST_PATCH_STATUS names and, for 0, makes
// the copy in the work folder the patch file's bytes (the tests send the
// patched program itself as the patch).
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int RTPatchApply32NoCall(const char* commandLine) {
    const char* given = std::getenv("QN_TEST_PATCH_STATUS");
    const int status = given ? std::atoi(given) : 0;
    if (status != 0 || std::strcmp(commandLine, "-nos -nop patch.rtp qn_tmp1") != 0)
        return status != 0 ? status : 99;
    FILE* in = std::fopen("patch.rtp", "rb");
    FILE* out = std::fopen("qn_tmp1/qncorvel.exe", "wb");
    if (!in || !out)
        return 98;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        std::fwrite(buffer, 1, got, out);
    std::fclose(in);
    std::fclose(out);
    return 0;
}

// A small shared library that the tests load through the dynamic loader, as
// a project loads the libraries it declares. Plain C names; each function
// does one recognisable thing with its arguments.

#include <cctype>
#include <cstdint>
#include <cstring>

extern "C" {

int32_t qn_calls = 0; // how many functions ran

int32_t qn_add(int32_t a, int32_t b) {
    ++qn_calls;
    return a + b;
}

int32_t qn_call_count() {
    return qn_calls;
}

// Mixed arguments by value: 1000 * a + 100 * d + 10 * s + f + (flag ? 5 : 0)
// + e, to show that each arrives in its own slot and type.
int32_t qn_mixed(int32_t a, double d, int16_t s, float f, uint8_t flag, double e) {
    ++qn_calls;
    return static_cast<int32_t>(1000 * a + 100 * d + 10 * s + f + (flag ? 5 : 0) + e);
}

int16_t qn_negate16(int16_t v) {
    return static_cast<int16_t>(-v);
}

float qn_half(float v) {
    return v / 2;
}

double qn_twice(double v) {
    return v * 2;
}

uint8_t qn_not(uint8_t v) {
    return v ? 0 : 1;
}

double qn_pi() {
    return 3.14159;
}

const char* qn_greeting() {
    return "hello";
}

const char* qn_null_text() {
    return nullptr;
}

// Upper-cases the text in place; its length.
int32_t qn_upper(char* text) {
    int32_t n = 0;
    for (; text[n]; ++n)
        text[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
    return n;
}

// Fills exactly count bytes with 'y' and no terminator: the caller's buffer
// must hold count bytes, and its last byte is what ends the text.
void qn_fill(char* text, int32_t count) {
    std::memset(text, 'y', static_cast<size_t>(count));
}

// The length of the text it was given (a text argument without a variable
// arrives as an empty text).
int32_t qn_length(const char* text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : -1;
}

// Adds 10 to the number it points at and answers 99.
int32_t qn_bump(int32_t* p) {
    *p += 10;
    return 99;
}

void qn_set_all(int16_t* s, int32_t* l, float* f, double* d, uint8_t* b) {
    *s = static_cast<int16_t>(*s + 1);
    *l = *l * 2;
    *f = *f + 0.5f;
    *d = *d * 10;
    *b = *b ? 0 : 1;
}

} // extern "C"

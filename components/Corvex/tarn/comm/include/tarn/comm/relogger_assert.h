#pragma once
// The assertion channel: the library's own faults become Fatal records with the tag
// "tarn::comm" and the text "[ASSERT(<expression>)]", written through the process-wide front
// end. They never stop the program.
//
//   TARN_ASSERT(0 <= pos);
//   TARN_ASSERT2(0 == ret, "pthread_join err:%d", ret);

#include <stdarg.h>

extern "C" {

void __ASSERT(const char* file, int line, const char* function, const char* expression);
void __ASSERT2(const char* file, int line, const char* function, const char* expression,
               const char* format, ...) __attribute__((format(printf, 5, 6)));
void __ASSERTV2(const char* file, int line, const char* function, const char* expression,
                const char* format, va_list list);

}  // extern "C"

#define TARN_ASSERT(e) ((e) ? (void)0 : __ASSERT(__FILE__, __LINE__, __func__, #e))
#define TARN_ASSERT2(e, fmt, ...) \
    ((e) ? (void)0 : __ASSERT2(__FILE__, __LINE__, __func__, #e, fmt, ##__VA_ARGS__))
// Reports a fault whose expression text is given literally.
#define TARN_REPORT(text) __ASSERT(__FILE__, __LINE__, __func__, text)
// Reports text when e does not hold.
#define TARN_CHECK(e, text) ((e) ? (void)0 : TARN_REPORT(text))
#define TARN_REPORT2(text, fmt, ...) \
    __ASSERT2(__FILE__, __LINE__, __func__, text, fmt, ##__VA_ARGS__)

// FW_ADDRESS_SANITIZER is defined in a build with AddressSanitizer: GCC says so by a macro, clang by a
// feature test, and code that must behave differently under the sanitizer needs one name for both.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define FW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_ADDRESS_SANITIZER 1
#endif
#endif

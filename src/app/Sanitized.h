// Whether the build runs under AddressSanitizer or LeakSanitizer: such a build owns the heap
// and checks that everything is freed, so shortcuts around either are left out of it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KRV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KRV_SANITIZED 1
#endif
#endif
#ifndef KRV_SANITIZED
#define KRV_SANITIZED 0
#endif

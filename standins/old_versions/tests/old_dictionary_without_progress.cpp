// A converter library that lacks the progress export: callers must refuse it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t mt_conv_dic_lver_to_uver(const char*,
                                                                                   const char*,
                                                                                   const char*,
                                                                                   int32_t) {
  return 0;
}

// Points LeakSanitizer at the GL driver's suppressions; has no effect in builds without it.
extern "C" const char* __lsan_default_options() {
    return "suppressions=\"" RZ4_SOURCE_DIR "/tests/lsan-gl.supp\"";
}

// Under AddressSanitizer, any single allocation above 256 MiB aborts the suite: a length field taken
// from corrupt data must be refused before anything of its size is allocated.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256:allocator_may_return_null=0"; }

// ThreadSanitizer sees the memory ICU allocates but not the atomics inside the uninstrumented libicuuc that
// publish it between threads (its init-once and shared caches), so the first break iterators created by
// parsing threads at the same time read as a race. Reports from ICU's own calls are left out; races in our
// code are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libicuuc.so\n"
           "called_from_lib:libicui18n.so\n";
}

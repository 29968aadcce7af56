// Compiled into the programs of sanitizer builds only (see CMakeLists.txt).
//
// The leak checker of clang 14 misreads the dynamic thread-local storage of libraries loaded at
// run time, such as glibc's iconv modules for GBK and Qt's image plugins, and then crashes at
// exit after all work is done. Without its __tls_get_addr interception it still checks the heap.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

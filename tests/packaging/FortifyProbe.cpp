// Compiled with the game program's own options, for check-hardening.sh: both
// calls below write into a buffer whose size is known at compile time with a
// length known only at run time, which is exactly what _FORTIFY_SOURCE turns
// into the checked __memcpy_chk and __snprintf_chk. The program itself may
// make no such call, and then has no checked call to show.
#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    char name[16] = {};
    const std::size_t length = std::min(std::strlen(argv[0]), sizeof name - 1);
    std::memcpy(name, argv[0], length);
    char count[8];
    std::snprintf(count, sizeof count, "%d", argc);
    std::printf("%s %s\n", name, count);
    return 0;
}

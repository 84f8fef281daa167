// Leaks on request, for the check of the LeakSanitizer suppressions
// (lsan-suppressions.sh). Each argument is one thing to do, in order:
//   locale   look a locale up by name, as the locale tests do under LOCPATH
//   own      leak a block allocated here
//   library  leak a buffer the C library allocated (a line read with getline)
// Every leak is made unreachable before the program ends, so that
// LeakSanitizer reports it at exit.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <stdexcept>

#include <stdio.h>

namespace
{
    void* volatile s_sink = nullptr;

    // Out of line, so that the report names them.
    [[gnu::noinline]] void LookUpLocale()
    {
        try
        {
            const std::locale named("C.UTF-8");
        }
        catch (const std::runtime_error&)
        {
            // Found or not, the lookup is what the C library leaks in.
        }
    }

    [[gnu::noinline]] void LeakOwnBlock()
    {
        s_sink = std::malloc(41);
        s_sink = nullptr;
    }

    [[gnu::noinline]] bool LeakLibraryBuffer()
    {
        FILE* file = std::tmpfile();
        if (!file)
        {
            return false;
        }
        std::fputs("a line\n", file);
        std::rewind(file);
        char* line = nullptr;
        size_t size = 0;
        const bool read = ::getline(&line, &size, file) > 0;
        std::fclose(file);
        s_sink = line;
        s_sink = nullptr;
        return read;
    }
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "locale") == 0)
        {
            LookUpLocale();
        }
        else if (std::strcmp(argv[i], "own") == 0)
        {
            LeakOwnBlock();
        }
        else if (std::strcmp(argv[i], "library") == 0)
        {
            if (!LeakLibraryBuffer())
            {
                std::fputs("LeakProbe: getline read nothing\n", stderr);
                return 2;
            }
        }
        else
        {
            std::fprintf(stderr, "usage: LeakProbe [locale | own | library]...\n");
            return 2;
        }
    }
    return 0;
}

// Capture walks the calling thread's stack with libunwind. Decoding looks a program
// counter up in the dynamic symbols of the loaded objects and, for functions
// that are not exported, in the full symbol table of the object's file.

#include <VqCore/Debug/StackTracer.h>

#include <VqCore/Debug/Report.h>

// Only this process's own stacks are walked.
#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace VQ::Debug
{
    namespace
    {
        // DecodeFrames holds this lock for its whole run, because the symbol lookups below it read
        // and fill the shared table of mapped files. The mutex is created on first use.
        std::mutex& DecodeMutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }

        // Carries the question into the dl_iterate_phdr callback and the answer back out. The
        // caller sets m_pc; the bias and path mean something only once m_found is true.
        struct ObjectQuery
        {
            uintptr_t m_pc;
            uintptr_t m_bias;
            const char* m_path;
            bool m_found;
        };

        // The loader calls this once per loaded object, and a return of 1 ends the walk while 0
        // moves on to the next one. An address belongs to a segment from its start up to but not
        // including its end: with a load address of 0x7f0000000000, p_vaddr 0x1000 and p_memsz
        // 0x500, 0x7f0000001000 matches and 0x7f0000001500 does not.
        int FindObjectOfPc(struct dl_phdr_info* info, size_t, void* data)
        {
            auto* query = static_cast<ObjectQuery*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
            {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && query->m_pc >= start && query->m_pc < start + segment.p_memsz)
                {
                    // The bias is what must be subtracted from a running address to get back to
                    // the addresses written in the object's file.
                    query->m_bias = info->dlpi_addr;
                    query->m_path = info->dlpi_name;
                    query->m_found = true;
                    return 1;
                }
            }
            return 0;
        }

        // Object files stay mapped once read; decoding only runs for reports.
        // Guarded by the decode mutex.
        struct MappedFile
        {
            char m_path[512];
            const unsigned char* m_data;
            size_t m_size;
        };
        constexpr int MaxMappedFiles = 32;
        MappedFile s_mappedFiles[MaxMappedFiles];
        int s_mappedFileCount = 0;

        // Returns the cached mapping for a path or makes one on first request. Null means the file
        // cannot be used: it failed to open or map, is too small, has a path of 512 characters or
        // more, or finds all 32 slots taken. Entries are never dropped, so a returned pointer
        // stays valid. The caller must hold the decode mutex.
        const MappedFile* MapObjectFile(const char* path)
        {
            for (int i = 0; i < s_mappedFileCount; ++i)
            {
                if (std::strcmp(s_mappedFiles[i].m_path, path) == 0)
                {
                    // A slot without data records an earlier failure, so the file is not tried
                    // again for each further frame.
                    return s_mappedFiles[i].m_data ? &s_mappedFiles[i] : nullptr;
                }
            }
            if (s_mappedFileCount == MaxMappedFiles || std::strlen(path) >= sizeof(MappedFile::m_path))
            {
                return nullptr;
            }
            // The slot is claimed before the file is opened, which is how a failure gets
            // remembered. The length check above guarantees that the path and its terminator fit
            // the copy.
            MappedFile& file = s_mappedFiles[s_mappedFileCount++];
            std::strcpy(file.m_path, path);
            file.m_data = nullptr;
            file.m_size = 0;
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
            {
                return nullptr;
            }
            struct stat info{};
            // A file no larger than an ELF header is not mapped, so FindInSymbolTable can read the
            // header without checking the size first.
            if (fstat(fd, &info) == 0 && info.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr))))
            {
                void* data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
                if (data != MAP_FAILED)
                {
                    file.m_data = static_cast<const unsigned char*>(data);
                    file.m_size = static_cast<size_t>(info.st_size);
                }
            }
            // The mapping outlives the descriptor, so closing it here does not unmap the file.
            close(fd);
            return file.m_data ? &file : nullptr;
        }

        //! Searches the object file's full symbol table for the function that
        //! contains address (an address of the file's own layout).
        bool FindInSymbolTable(const MappedFile& file, uintptr_t address, const char*& name, uintptr_t& offset)
        {
            const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.m_data);
            // Section headers are indexed as an array below, so the entry size must match the
            // struct and the whole table must lie within the file.
            if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_shentsize != sizeof(ElfW(Shdr)) ||
                header->e_shoff == 0 || header->e_shoff + size_t(header->e_shnum) * sizeof(ElfW(Shdr)) > file.m_size)
            {
                return false;
            }
            const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.m_data + header->e_shoff);
            for (ElfW(Half) s = 0; s < header->e_shnum; ++s)
            {
                const ElfW(Shdr)& symtab = sections[s];
                // For a symbol table, sh_link is the index of the section that holds its names.
                // Files stripped of their full symbol table have no SHT_SYMTAB section, and the
                // search then ends with false.
                if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= header->e_shnum ||
                    symtab.sh_offset + symtab.sh_size > file.m_size)
                {
                    continue;
                }
                const ElfW(Shdr)& strtab = sections[symtab.sh_link];
                if (strtab.sh_offset + strtab.sh_size > file.m_size)
                {
                    continue;
                }
                const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(file.m_data + symtab.sh_offset);
                const size_t count = symtab.sh_size / sizeof(ElfW(Sym));
                for (size_t i = 0; i < count; ++i)
                {
                    const ElfW(Sym)& symbol = symbols[i];
                    // Only defined functions with a known size can match. With st_value 0x1200 and
                    // st_size 0x40, address 0x1210 matches with offset 0x10, while 0x1240 is
                    // already past the end.
                    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_size == 0 ||
                        address < symbol.st_value || address >= symbol.st_value + symbol.st_size ||
                        symbol.st_name >= strtab.sh_size)
                    {
                        continue;
                    }
                    const char* text = reinterpret_cast<const char*>(file.m_data + strtab.sh_offset + symbol.st_name);
                    // The name is later read as a C string, so its terminator must lie inside the
                    // string table.
                    if (!std::memchr(text, '\0', strtab.sh_size - symbol.st_name))
                    {
                        continue;
                    }
                    // The name points into the mapped file, not to a copy; it stays readable
                    // because mappings are kept.
                    name = text;
                    offset = address - symbol.st_value;
                    return true;
                }
            }
            return false;
        }

        // Finds the object that pc lies in, then searches that object's file. The bias is
        // subtracted because the file's symbols know nothing of where the object was loaded.
        bool FindLocalSymbol(uintptr_t pc, const char*& name, uintptr_t& offset)
        {
            ObjectQuery query{ pc, 0, nullptr, false };
            dl_iterate_phdr(&FindObjectOfPc, &query);
            if (!query.m_found)
            {
                return false;
            }
            // The main program is listed without a name.
            const char* path = (query.m_path && query.m_path[0]) ? query.m_path : "/proc/self/exe";
            const MappedFile* file = MapObjectFile(path);
            return file && FindInSymbolTable(*file, pc - query.m_bias, name, offset);
        }

        //! The name of the symbol that contains pc, with pc's offset into it; false
        //! when no loaded object has a symbol covering pc.
        bool FindSymbol(uintptr_t pc, const char*& name, uintptr_t& offset)
        {
            Dl_info info{};
            void* symbolEntry = nullptr;
            // Besides the name, this asks for the ELF symbol entry, whose size is needed below to
            // tell whether pc really lies inside the symbol.
            if (dladdr1(reinterpret_cast<void*>(pc), &info, &symbolEntry, RTLD_DL_SYMENT) == 0)
            {
                return false;
            }
            const auto* symbol = static_cast<const ElfW(Sym)*>(symbolEntry);
            // The loader can know the object and still have no exported symbol for the address;
            // the file's own table may name it.
            if (!info.dli_sname || !info.dli_saddr)
            {
                return FindLocalSymbol(pc, name, offset);
            }
            const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
            // The nearest exported symbol below a local function is not its name.
            if (pc < start || (symbol && symbol->st_size != 0 && pc >= start + symbol->st_size))
            {
                return FindLocalSymbol(pc, name, offset);
            }
            name = info.dli_sname;
            offset = pc - start;
            return true;
        }
    } // namespace

    // Must not be inlined: the first unw_step is meant to leave a frame that belongs to this
    // function alone. Frames are counted from the caller, and a suppress count of 0 acts like 1,
    // so the caller itself is left out. With a count of 3 and room for 4, frames 1 to 3 are
    // skipped and 4 to 7 stored.
    __attribute__((noinline)) unsigned int StackRecorder::Record(
        StackFrame* frames, unsigned int maxNumOfFrames, unsigned int suppressCount, void* nativeThread)
    {
        VQ_UNUSED(nativeThread);
        if (!frames || maxNumOfFrames == 0)
        {
            return 0;
        }
        unsigned int stored = 0;
        unw_context_t context;
        unw_cursor_t cursor;
        // The first step leaves this function's own frame.
        if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0 && unw_step(&cursor) > 0)
        {
            // Unsigned, so that any suppress count skips that many frames: as a signed count, one of 2^31 and above
            // turned negative and skipped none.
            unsigned int skip = suppressCount == 0 ? 1 : suppressCount;
            while (stored < maxNumOfFrames)
            {
                unw_word_t pc = 0;
                // A program counter of zero ends the walk, since zero marks an empty entry in the
                // result.
                if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0)
                {
                    break;
                }
                if (skip == 0)
                {
                    frames[stored++].m_programCounter = static_cast<uintptr_t>(pc);
                }
                else
                {
                    --skip;
                }
                // Zero means the outermost frame was reached and a negative value means an error;
                // either way the frames gathered so far are kept.
                if (unw_step(&cursor) <= 0)
                {
                    break;
                }
            }
        }
        // Unused entries are cleared so that DecodeFrames, which skips zero counters, does not
        // decode leftovers. This also covers a walk that could not start.
        for (unsigned int i = stored; i < maxNumOfFrames; ++i)
        {
            frames[i].m_programCounter = 0;
        }
        return stored;
    }

    // Writes one line per nonzero frame, packed together: frames A, 0, B give the lines A, B and
    // an empty one. textLines must have room for numFrames lines.
    void SymbolStorage::DecodeFrames(const StackFrame* frames, unsigned int numFrames, StackLine* textLines)
    {
        if (!frames || !textLines)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(DecodeMutex());
        unsigned int line = 0;
        for (unsigned int i = 0; i < numFrames; ++i)
        {
            const uintptr_t pc = frames[i].m_programCounter;
            if (pc == 0)
            {
                continue;
            }
            char* text = textLines[line++];
            text[0] = '\0';
            const char* rawName = nullptr;
            uintptr_t offset = 0;
            if (!FindSymbol(pc, rawName, offset))
            {
                snprintf(text, MaxStackLine, " -- error: unable to obtain symbol name for this frame");
                continue;
            }
            int status = 0;
            // Names that are not mangled C++ names, such as those of C functions, fail to
            // demangle, and the raw name is printed instead.
            char* demangled = abi::__cxa_demangle(rawName, nullptr, nullptr, &status);
            const char* name = (status == 0 && demangled) ? demangled : rawName;
            // A function demangled as foo() that starts at 0x401000, with pc at 0x401024, gives
            // "foo() (+0x24) [0x401024]". Longer text is cut to the line's size.
            snprintf(text, MaxStackLine, "%s (+0x%lx) [0x%lx]", name, static_cast<unsigned long>(offset),
                static_cast<unsigned long>(pc));
            // The demangler allocates its result with malloc; after a failure this frees null,
            // which does nothing.
            free(demangled);
        }
        for (; line < numFrames; ++line)
        {
            textLines[line][0] = '\0';
        }
    }

    // Nothing to register here: decoding asks the loader about its objects each time.
    void SymbolStorage::RegisterModuleListeners()
    {
    }

    void SymbolStorage::UnregisterModuleListeners()
    {
    }

    // Converts nothing: it raises the assert and reports zero frames, leaving the caller's array
    // untouched, unlike Record, which clears unused entries.
    unsigned int StackConverter::FromNative(StackFrame* frames, unsigned int maxNumOfFrames, void* nativeContext)
    {
        VQ_UNUSED(frames);
        VQ_UNUSED(maxNumOfFrames);
        VQ_UNUSED(nativeContext);
        VQ_Assert(false, "StackConverter::FromNative() is not supported for UnixLike platform yet");
        return 0;
    }
} // namespace VQ::Debug

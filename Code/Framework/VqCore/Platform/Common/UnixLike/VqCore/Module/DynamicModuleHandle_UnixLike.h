#pragma once
// A shared library opened through the dynamic loader. Construction settles
// which file is meant: with name correction a bare module name becomes a
// library file name ("Foo" -> "libFoo.so"), then the file is looked for in the
// current folder, next to the executable and in the project and installed
// binary folders the settings registry names; when none of them has it, the
// loader's own search applies at open time. A missing library is not an error
// until the library is opened.

#include <VqCore/Module/DynamicModuleHandle.h>

namespace VQ
{
    class DynamicModuleHandleUnixLike : public DynamicModuleHandle
    {
    public:
        DynamicModuleHandleUnixLike(const char* fileFullName, bool correctModuleName);
        //! Unloads the library when it is still open.
        ~DynamicModuleHandleUnixLike() override;

        bool IsOpen() const override;
        //! Prints each step in window "Module".
        LoadStatus OpenLibrary(u32 loadFlags) override;
        bool CloseLibrary() override;
        //! The symbol's address in the open library; null when the handle is closed.
        void* FindSymbol(const char* symbolName) const override;

    private:
        void* m_handle = nullptr;
    };
} // namespace VQ

#pragma once
// Shows the console variables as a property document, one row per variable
// with an editor for its type. A finished edit is performed as a console
// command; a variable set elsewhere through the console has its editor rebuilt.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <memory>

namespace VQ::DocumentPropertyEditor
{
    class CvarAdapter : public DocumentAdapter
    {
    public:
        CvarAdapter();
        ~CvarAdapter() override;

        void OnContentsChanged(const Dom::Path& path, const Dom::Value& value);

    protected:
        Dom::Value GenerateContents() override;

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
} // namespace VQ::DocumentPropertyEditor

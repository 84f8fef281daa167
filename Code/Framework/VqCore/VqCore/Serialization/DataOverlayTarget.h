#pragma once
// The receiving end of a data overlay: turns a reflected object into the tree
// of data element nodes it was made for, the in-memory form that the object
// stream and version converters work on.

#include <VqCore/Serialization/DataElementNode.h>

namespace VQ
{
    class DataOverlayTarget
    {
    public:
        DataOverlayTarget(Serialize::DataElementNode* root, SerializeContext* serializeContext, Serialize::ErrorHandler* errorHandler)
            : m_root(root)
            , m_serializeContext(serializeContext)
            , m_errorHandler(errorHandler)
        {
        }

        //! Appends the object, as one sub-element with its fields below it, to the root node.
        void Parse(const void* classPtr, const Serialize::ClassData* classData);

    private:
        using NodeStack = VQStd::vector<Serialize::DataElementNode*>;

        static bool ElementBegin(NodeStack* nodeStack, const void* ptr, const Serialize::ClassData* classData,
            const Serialize::ClassElement* classElement);
        static bool ElementEnd(NodeStack* nodeStack);

        Serialize::DataElementNode* m_root;
        SerializeContext* m_serializeContext;
        Serialize::ErrorHandler* m_errorHandler;
    };
} // namespace VQ

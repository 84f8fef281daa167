#pragma once
// One node per reflected value of an object, in enumeration order: the value's
// address, its class, and the member record its parent holds it by. Data
// patches compare and rebuild objects over these trees. Member records of
// dynamic fields are made up during the walk, so the tree keeps copies of them.

#include <VqCore/Serialization/DataPatch.h>

namespace VQ
{
    struct DataNode
    {
        using ChildDataNodes = VQStd::list<DataNode>;

        void* m_data = nullptr;
        DataNode* m_parent = nullptr;
        ChildDataNodes m_children;
        const Serialize::ClassData* m_classData = nullptr;
        const Serialize::ClassElement* m_classElement = nullptr; //!< null for the root
    };

    class DataNodeTree
    {
    public:
        explicit DataNodeTree(SerializeContext* context)
            : m_context(context)
        {
        }
        DataNodeTree(const DataNodeTree&) = delete;
        DataNodeTree& operator=(const DataNodeTree&) = delete;

        //! False when the walk reported an error: a value it could not walk (of an unreflected type) is not in the tree.
        bool Build(const void* rootClassPtr, const Uuid& rootClassId);

        //! Adds the differences between the two trees to the patch; false when a value could not be stored.
        static bool CompareElements(const DataNode* sourceNode, const DataNode* targetNode, DataPatch::PatchMap& patch,
            const DataPatch::FlagsMap& sourceFlags, const DataPatch::FlagsMap& targetFlags, SerializeContext& context);

        DataNode m_root;

    private:
        bool BeginNode(void* ptr, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement);
        bool EndNode();

        DataNode* m_currentNode = nullptr;
        SerializeContext* m_context;
        bool m_unreadable = false;
        VQStd::list<Serialize::ClassElement> m_dynamicClassElements;
    };
} // namespace VQ

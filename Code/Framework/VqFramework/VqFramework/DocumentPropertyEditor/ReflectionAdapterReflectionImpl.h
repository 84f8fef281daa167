#pragma once
// The visitor behind the reflection adapter: one row per visible reflected
// value, with its label, a property editor carrying the value, the value's
// editor attributes, the callbacks views send back and, for containers and
// their elements, action buttons. Beside the document it records a write-back
// callback per property editor and a container record per container row, both
// keyed by DOM path; they hold raw addresses into the walked object and are
// valid until the next generation.

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

#include <VqCore/DOM/DomPrefixTree.h>

#include <memory>
#include <optional>
#include <utility>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
        class ClassElement;
        class IDataContainer;
    } // namespace Serialize
} // namespace VQ

namespace VQ::DocumentPropertyEditor
{
    class ReflectionAdapter;

    class ReflectionAdapterReflectionImpl : public Reflection::IReadWrite
    {
    public:
        using WriteBackCallback = VQStd::function<Dom::Value(const Dom::Value&)>;

        //! An element reserved in a container and not yet part of it. It is freed when the last holder lets go
        //! unless it was handed over to be stored: the bound container holds it, and so does the key adapter of an
        //! associative add, whose object lives inside the element while the view edits the key.
        class ReservedElement
        {
        public:
            ReservedElement(Serialize::IDataContainer* container, void* containerInstance, void* element, SerializeContext* context);
            ~ReservedElement();
            ReservedElement(const ReservedElement&) = delete;
            ReservedElement& operator=(const ReservedElement&) = delete;

            void* Get() const { return m_element; }
            //! Gives the element up to be stored; nothing is freed afterwards.
            void* Release();
            //! Whether the element was reserved in this container of this object.
            bool Belongs(const Serialize::IDataContainer* container, const void* containerInstance) const
            {
                return m_container == container && m_containerInstance == containerInstance;
            }

        private:
            Serialize::IDataContainer* m_container = nullptr;
            void* m_containerInstance = nullptr;
            void* m_element = nullptr;
            SerializeContext* m_context = nullptr;
        };

        //! The live container a container row shows.
        class BoundContainer
        {
        public:
            //! Null unless the attributes carry a "Container"; a null instance is an assertion.
            static std::unique_ptr<BoundContainer> CreateBoundContainer(void* instance, const Reflection::IAttributes& attributes);

            //! Adds an element: appended for sequences, asked for by "QueryKey" or "QuerySubclass" where the view must choose.
            void OnAddElement(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path);
            void OnClear(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path);
            void OnAddSubclassToContainer(ReflectionAdapterReflectionImpl* impl, const Serialize::ClassData* classData, Dom::Path path);
            //! Completes an associative add with the key the key adapter's object holds.
            void OnAddElementToAssociativeContainer(ReflectionAdapterReflectionImpl* impl, DocumentAdapterPtr* keyAdapter, const Dom::Path& path);
            void RejectAssociativeContainerKey(ReflectionAdapterReflectionImpl* impl);
            void StoreReservedElement(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path);
            //! Stores the given reservation, which is this container's own slot or one a key adapter kept.
            void StoreElement(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path, std::shared_ptr<ReservedElement> reserved);
            //! Reserves a new element; an earlier one nobody else holds is freed.
            void* ReserveElement(ReflectionAdapterReflectionImpl* impl, const Serialize::ClassElement* elementClass);
            //! The property editor node of this container's row; null when there is none.
            Dom::Value GetContainerNode(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path) const;

            Serialize::IDataContainer* m_container = nullptr;
            void* m_containerInstance = nullptr;
            void* m_parentInstance = nullptr;
            const Serialize::ClassData* m_parentClassData = nullptr;
            std::shared_ptr<ReservedElement> m_reservedElement;
        };

        //! One element of a container, by index.
        class ContainerElement
        {
        public:
            static std::unique_ptr<ContainerElement> CreateContainerElement(
                void* instance, std::size_t index, const Reflection::IAttributes& attributes);

            void OnRemoveElement(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path);
            //! Swaps the element with its neighbour towards the back (moveDown) or the front.
            void OnMoveElement(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path, bool moveDown);
            //! The property editor node of the nearest enclosing row of this container.
            Dom::Value GetContainerNode(ReflectionAdapterReflectionImpl* impl, const Dom::Path& path) const;

            Serialize::IDataContainer* m_container = nullptr;
            void* m_containerInstance = nullptr;
            std::size_t m_elementIndex = 0;
        };

        struct ContainerEntry
        {
            std::unique_ptr<BoundContainer> m_boundContainer;
            std::unique_ptr<ContainerElement> m_containerElement;
        };

        explicit ReflectionAdapterReflectionImpl(ReflectionAdapter* adapter);
        ~ReflectionAdapterReflectionImpl() override;

        void Visit(bool& value, const Reflection::IAttributes& attributes) override;
        void Visit(char& value, const Reflection::IAttributes& attributes) override;
        void Visit(signed char& value, const Reflection::IAttributes& attributes) override;
        void Visit(short& value, const Reflection::IAttributes& attributes) override;
        void Visit(int& value, const Reflection::IAttributes& attributes) override;
        void Visit(long long& value, const Reflection::IAttributes& attributes) override;
        void Visit(unsigned char& value, const Reflection::IAttributes& attributes) override;
        void Visit(unsigned short& value, const Reflection::IAttributes& attributes) override;
        void Visit(unsigned int& value, const Reflection::IAttributes& attributes) override;
        void Visit(unsigned long long& value, const Reflection::IAttributes& attributes) override;
        void Visit(float& value, const Reflection::IAttributes& attributes) override;
        void Visit(double& value, const Reflection::IAttributes& attributes) override;
        void VisitObjectBegin(Reflection::IObjectAccess& access, const Reflection::IAttributes& attributes) override;
        void VisitObjectEnd(Reflection::IObjectAccess& access, const Reflection::IAttributes& attributes) override;

        void EmitPropertyEditor(Dom::Value value, void* instance, std::size_t valueSize, const Reflection::IAttributes& attributes,
            WriteBackCallback writeBack, bool createRow, bool hashValue);
        //! An object shown through its JSON form; its edits are loaded back and the document shows what was stored.
        void VisitValueWithSerializedPath(Reflection::IObjectAccess& access, const Reflection::IAttributes& attributes);

        //! The pointer object an attribute holds; empty when it is absent, null or not a pointer object.
        static std::optional<PointerObject> FindPointerAttribute(const Reflection::IAttributes& attributes, const Name& name);
        //! The container adapter an attribute names; null unless it is a non-null pointer typed as a container.
        static Serialize::IDataContainer* FindContainerAttribute(const Reflection::IAttributes& attributes, const Name& name);

        //! The entry of the deepest row strictly above the path (a button's row); null when none.
        ContainerEntry* FindContainerEntryAbove(const Dom::Path& path);

        SerializeContext* m_serializeContext = nullptr;
        ReflectionAdapter* m_adapter = nullptr;
        AdapterBuilder m_builder;
        Dom::DomPrefixTree<WriteBackCallback> m_writeBackCallbacks;
        Dom::DomPrefixTree<ContainerEntry> m_containerRecords;
        //! The element each key adapter handed to a view edits. A rebuild while the view edits the key makes the
        //! bound containers anew, without the reservation: the answer finds its element here.
        std::vector<std::pair<const DocumentAdapter*, std::weak_ptr<ReservedElement>>> m_keyReservations;
        //! Set by the destructor while an edit reports itself: a listener may let go of the adapter.
        bool* m_destroyedWhileReporting = nullptr;

        //! Watches the adapter while an edit reports itself; once Gone, nothing of the adapter may be touched.
        class ReportWatch
        {
        public:
            explicit ReportWatch(ReflectionAdapterReflectionImpl* impl)
                : m_impl(impl)
                , m_outerDestroyed(std::exchange(impl->m_destroyedWhileReporting, &m_destroyed))
            {
            }
            ~ReportWatch()
            {
                if (!Gone())
                {
                    m_impl->m_destroyedWhileReporting = m_outerDestroyed;
                }
            }
            ReportWatch(const ReportWatch&) = delete;
            ReportWatch& operator=(const ReportWatch&) = delete;

            bool Gone() const
            {
                if (m_destroyed && m_outerDestroyed)
                {
                    *m_outerDestroyed = true;
                }
                return m_destroyed;
            }

        private:
            ReflectionAdapterReflectionImpl* m_impl;
            bool m_destroyed = false;
            bool* m_outerDestroyed;
        };

    private:
        template<class T>
        void VisitPrimitive(T& value, const Reflection::IAttributes& attributes);
        void EmitLabel(const Reflection::IAttributes& attributes);
        void ForwardAttributes(const Reflection::IAttributes& attributes);
        void RecordContainerElement(void* instance, const Reflection::IAttributes& attributes);
        void EmitContainerHeader(void* instance, Serialize::IDataContainer* container, const Reflection::IAttributes& attributes);
        void EmitContainerButton(Nodes::ContainerAction action, bool disabled, bool ancestorDisabled, s64 index, Nodes::PropertyEditor::Align alignment);
    };

    //! "ValueHashed" of a byte range: the first eight bytes of its name-based (SHA-1) id, little endian; 0 for no bytes.
    u64 HashValueBytes(const void* data, std::size_t size);
} // namespace VQ::DocumentPropertyEditor

#pragma once
// Stored elements: DataElement is the header (name, type id, version, payload
// form) and payload of one element as an object stream reads it;
// DataElementNode is a tree of them that version converters rewrite (find,
// add, remove, rename, retype sub-elements) and that moves values between
// stored form and live objects (GetData/SetData, GetDataHierarchy/SetDataHierarchy).

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ErrorHandler.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <string_view>

namespace VQ::Serialize
{
    struct DataElement
    {
        enum DataType : u32
        {
            DT_TEXT = 0,
            DT_BINARY = 1, //!< machine byte order
            DT_BINARY_BE = 2,
        };

        DataElement();
        DataElement(const DataElement& other);
        DataElement(DataElement&& other) noexcept;
        DataElement& operator=(const DataElement& other);
        DataElement& operator=(DataElement&& other) noexcept;
        ~DataElement() = default;

        const char* m_name = nullptr;
        u32 m_nameCrc = 0;
        u32 m_dataType = DT_TEXT;
        Uuid m_id;
        unsigned int m_version = 0;
        std::size_t m_dataSize = 0;
        IO::ByteContainerStream::Container m_buffer;
        IO::ByteContainerStream m_byteStream;
        IO::GenericStream* m_stream = nullptr;

    private:
        void CopyHeaderAndStream(const DataElement& other);
        void CopyFrom(const DataElement& other);
        void MoveFrom(DataElement& other);
    };

    class DataElementNode
    {
    public:
        //! One level of GetDataHierarchy's walk.
        struct DataElementInstanceData
        {
            void* m_ptr = nullptr;
            DataElementNode* m_dataElement = nullptr;
            int m_containerElementCounter = 0;
        };
        using NodeStack = VQStd::vector<DataElementInstanceData>;

        DataElementNode() = default;

        void SetName(const char* name);
        const char* GetNameString() const { return m_element.m_name; }
        u32 GetName() const { return m_element.m_nameCrc; }
        unsigned int GetVersion() const { return m_element.m_version; }
        void SetVersion(unsigned int version) { m_element.m_version = version; }
        const Uuid& GetId() const { return m_element.m_id; }
        const ClassData* GetClassData() const { return m_classData; }
        DataElement& GetRawDataElement() { return m_element; }
        const DataElement& GetRawDataElement() const { return m_element; }

        int GetNumSubElements() const { return static_cast<int>(m_subElements.size()); }
        DataElementNode& GetSubElement(int index) { return m_subElements[static_cast<std::size_t>(index)]; }

        //! Index of the first sub-element with the name CRC, or -1.
        int FindElement(u32 nameCrc) const;
        DataElementNode* FindSubElement(u32 nameCrc);
        //! Removes the sub-element and everything under it.
        void RemoveElement(int index);
        bool RemoveElementByName(u32 nameCrc);

        //! Each returns the new sub-element's index or -1.
        int AddElement(const DataElementNode& node);
        int AddElement(SerializeContext& context, const char* name, const Uuid& typeId);
        int AddElement(SerializeContext& context, const char* name, const ClassData& classData);
        int AddElement(SerializeContext& context, std::string_view name, GenericClassInfo* genericClassInfo);
        template<class T>
        int AddElement(SerializeContext& context, const char* name)
        {
            return AddElementOfType(context, name, SerializeGenericTypeInfo<T>::GetClassTypeId());
        }

        int ReplaceElement(SerializeContext& context, int index, const char* name, const Uuid& typeId);

        //! Turns the node into an empty element of the type; the name and data type stay.
        bool Convert(SerializeContext& context, const Uuid& typeId);
        bool Convert(SerializeContext& context, const char* name, const Uuid& typeId);
        template<class T>
        bool Convert(SerializeContext& context)
        {
            return Convert(context, SerializeGenericTypeInfo<T>::GetClassTypeId());
        }

        //! The class element describing this node inside parent.
        bool GetClassElement(ClassElement& classElement, const DataElementNode& parent, ErrorHandler* errorHandler) const;

        template<class T>
        bool GetData(T& value, ErrorHandler* errorHandler = nullptr)
        {
            return GetDataImpl(&value, SerializeGenericTypeInfo<T>::GetClassTypeId(), errorHandler);
        }
        template<class T>
        bool SetData(SerializeContext& context, const T& value, ErrorHandler* errorHandler = nullptr)
        {
            return SetDataImpl(context, &value, SerializeGenericTypeInfo<T>::GetClassTypeId(), errorHandler);
        }

        //! Loads the sub-elements into a live object of the node's type.
        bool GetDataHierarchy(void* instance, const Uuid& typeId, ErrorHandler* errorHandler = nullptr);
        bool GetDataHierarchyEnumerate(ErrorHandler* errorHandler, NodeStack& nodeStack);
        //! Replaces the sub-elements with the stored form of a live object.
        bool SetDataHierarchy(SerializeContext& context, const void* instance, const Uuid& typeId, ErrorHandler* errorHandler = nullptr,
            const ClassData* classData = nullptr);

        bool GetDataImpl(void* value, const Uuid& typeId, ErrorHandler* errorHandler);
        bool SetDataImpl(SerializeContext& context, const void* value, const Uuid& typeId, ErrorHandler* errorHandler);

        DataElement m_element;
        const ClassData* m_classData = nullptr;
        VQStd::vector<DataElementNode> m_subElements;

    private:
        int AddElementOfType(SerializeContext& context, const char* name, const Uuid& typeId);
        void AppendNode(const char* name, u32 nameCrc, const ClassData* classData, const Uuid& typeId);
        //! Text payload becomes binary through the class's serializer, once; false keeps a refused text.
        bool ConvertTextToBinary();
        void ClearSubElements();
        //! No sub-elements and no payload; the next payload is written to the node's own byte stream.
        void ClearContents();
    };
} // namespace VQ::Serialize

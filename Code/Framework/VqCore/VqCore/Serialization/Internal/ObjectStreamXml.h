#pragma once
// The XML side of the object stream: a small element tree that the writer
// builds and prints the way the XML library's printer does (tabs, short form
// for childless elements, escaped attribute values), a cached stream writer
// that counts short writes, and an in-place reader over the XML library whose
// nodes the object stream walks. The parser is recursive, so the text's
// element depth is checked before it is parsed.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <utility>

namespace VQ::ObjectStreamInternal::Internal
{
    struct XmlWriteNode
    {
        XmlWriteNode(const char* name, XmlWriteNode* parent)
            : m_name(name)
            , m_parent(parent)
        {
        }

        const char* m_name;
        XmlWriteNode* m_parent;
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> m_attributes;
        VQStd::vector<std::unique_ptr<XmlWriteNode>> m_children;
    };

    class XmlStreamWriter
    {
    public:
        static constexpr std::size_t CacheSize = 128 * 1024;

        explicit XmlStreamWriter(IO::GenericStream* stream);
        void Put(char c);
        void Put(const char* text);
        //! A short write is reported in window "Serializer" and counted.
        void Flush();
        unsigned int GetFailureCount() const { return m_failures; }

    private:
        IO::GenericStream* m_stream;
        VQStd::vector<char> m_cache;
        unsigned int m_failures = 0;
    };

    void PrintXml(const XmlWriteNode& root, XmlStreamWriter& out);

    struct XmlReadNode;

    class XmlReadDocument
    {
    public:
        XmlReadDocument();
        ~XmlReadDocument();
        XmlReadDocument(const XmlReadDocument&) = delete;
        XmlReadDocument& operator=(const XmlReadDocument&) = delete;

        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };

    //! Whether no element of the NUL-terminated text nests deeper than maxDepth, counted without recursion
    //! over tags outside comments, quotes and declarations: the in-place parser recurses once per element.
    bool XmlNestingWithin(const char* text, unsigned int maxDepth);
    //! The start of the first tag that nests deeper than maxDepth, or nullptr: a reader that keeps what
    //! parsed before a fault can parse the text up to there.
    const char* XmlNestingLimit(const char* text, unsigned int maxDepth);
    //! Parses the NUL-terminated text in place. False with the parser's message,
    //! or with an empty message when the text nests deeper than maxDepth.
    bool ParseXmlInPlace(XmlReadDocument& document, char* text, unsigned int maxDepth, VQStd::string& error);
    XmlReadNode* XmlFirstNode(XmlReadDocument& document);
    XmlReadNode* XmlFirstChild(XmlReadNode* node);
    XmlReadNode* XmlNextSibling(XmlReadNode* node);
    XmlReadNode* XmlParent(XmlReadNode* node);
    //! The first attribute with exactly this name, or null.
    const char* XmlAttribute(XmlReadNode* node, const char* name);
    void XmlForEachAttribute(XmlReadNode* node, const VQStd::function<void(const char*, const char*)>& visit);
} // namespace VQ::ObjectStreamInternal::Internal

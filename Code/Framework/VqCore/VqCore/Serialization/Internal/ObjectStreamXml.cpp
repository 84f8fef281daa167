/*
 * Prints a tree of write nodes as indented XML through a byte cache, and parses XML text in place
 * into nodes handed out under an opaque type. Printing recurses from PrintXml down the children
 * and ends in XmlStreamWriter, which passes bytes on when its cache is full or Flush is called.
 * PrintXml does not flush, so its caller must, or the tail stays in the cache. Reading starts with
 * ParseXmlInPlace, which scans the nesting before it lets the recursive parser run; the node
 * functions then walk the result, which lives in the document and in the parsed text.
 */
#include <VqCore/Serialization/Internal/ObjectStreamXml.h>

#include <VqCore/Debug/Report.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <cctype>
#include <cstring>

namespace VQ::ObjectStreamInternal::Internal
{
    namespace rx = rapidxml;

    struct XmlReadDocument::Impl
    {
        // Owns the memory of the parsed nodes, so the node pointers handed out below die with the
        // XmlReadDocument.
        rx::xml_document<char> m_document;
    };

    XmlReadDocument::XmlReadDocument()
        : m_impl(std::make_unique<Impl>())
    {
    }

    // Defined here because the unique_ptr needs the complete Impl to delete it.
    XmlReadDocument::~XmlReadDocument() = default;

    namespace
    {
        // XmlReadNode merely names the library's node: pointers are cast there and back and must
        // not be dereferenced as XmlReadNode. Null stays null both ways.
        rx::xml_node<char>* Raw(XmlReadNode* node)
        {
            return reinterpret_cast<rx::xml_node<char>*>(node);
        }

        XmlReadNode* Wrap(rx::xml_node<char>* node)
        {
            return reinterpret_cast<XmlReadNode*>(node);
        }

        //! Escapes the characters markup needs, except the one that is not the quote. Control
        //! characters go out as character references: written raw they leave a document no
        //! parser takes, while the reader turns the reference back into the byte.
        void PutEscaped(XmlStreamWriter& out, const VQStd::string& text, char noExpand)
        {
            for (char c : text)
            {
                // Must come before the switch, which would escape both kinds of quote.
                if (c == noExpand)
                {
                    out.Put(c);
                    continue;
                }
                // Where char is signed, bytes from 0x80 up are negative and would count as control
                // characters in the test below.
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
                {
                    // The longest reference, for byte 31, takes five characters and the
                    // terminator.
                    char reference[8];
                    std::snprintf(reference, sizeof(reference), "&#%u;", static_cast<unsigned int>(byte));
                    out.Put(reference);
                    continue;
                }
                switch (c)
                {
                case '<':
                    out.Put("&lt;");
                    break;
                case '>':
                    out.Put("&gt;");
                    break;
                case '\'':
                    out.Put("&apos;");
                    break;
                case '"':
                    out.Put("&quot;");
                    break;
                case '&':
                    out.Put("&amp;");
                    break;
                default:
                    out.Put(c);
                }
            }
        }

        void PrintNode(const XmlWriteNode& node, XmlStreamWriter& out, int indent)
        {
            for (int i = 0; i < indent; ++i)
            {
                out.Put('\t');
            }
            out.Put('<');
            out.Put(node.m_name);
            for (const auto& [name, value] : node.m_attributes)
            {
                out.Put(' ');
                out.Put(name.c_str());
                out.Put('=');
                // A value such as a"b'c is put between apostrophes: its double quote goes out raw
                // and its apostrophe escaped. A value without double quotes is put between double
                // quotes and keeps its apostrophes raw.
                const char quote = value.find('"') != VQStd::string::npos ? '\'' : '"';
                out.Put(quote);
                PutEscaped(out, value, quote == '"' ? '\'' : '"');
                out.Put(quote);
            }
            if (node.m_children.empty())
            {
                out.Put("/>\n");
                return;
            }
            out.Put(">\n");
            for (const auto& child : node.m_children)
            {
                PrintNode(*child, out, indent + 1);
            }
            for (int i = 0; i < indent; ++i)
            {
                out.Put('\t');
            }
            out.Put("</");
            out.Put(node.m_name);
            out.Put(">\n");
        }
    } // namespace

    XmlStreamWriter::XmlStreamWriter(IO::GenericStream* stream)
        : m_stream(stream)
    {
        m_cache.reserve(CacheSize);
    }

    void XmlStreamWriter::Put(char c)
    {
        // Flushing before the push keeps the size within CacheSize, so the buffer reserved in the
        // constructor does not grow.
        if (m_cache.size() >= CacheSize)
        {
            Flush();
        }
        m_cache.push_back(c);
    }

    void XmlStreamWriter::Put(const char* text)
    {
        for (; *text; ++text)
        {
            Put(*text);
        }
    }

    void XmlStreamWriter::Flush()
    {
        if (m_cache.empty())
        {
            return;
        }
        const IO::SizeType written = m_stream->Write(m_cache.size(), m_cache.data());
        if (written < m_cache.size())
        {
            VQ_Error("Serializer", false, "Failed writing %zu byte(s) to stream, wrote only %llu bytes!", m_cache.size(),
                static_cast<unsigned long long>(written));
            ++m_failures;
        }
        // Cleared after a short write too: the unwritten rest is dropped, not retried. The failure
        // count is thus one per short flush, not per lost byte.
        m_cache.clear();
    }

    void PrintXml(const XmlWriteNode& root, XmlStreamWriter& out)
    {
        PrintNode(root, out, 0);
    }

    // Also true for text that breaks off inside a comment, section or tag before the limit is
    // passed; the parser has to judge such text.
    bool XmlNestingWithin(const char* text, unsigned int maxDepth)
    {
        return XmlNestingLimit(text, maxDepth) == nullptr;
    }

    //! Element depth of the text, counted over tags outside comments, quotes and declarations.
    const char* XmlNestingLimit(const char* text, unsigned int maxDepth)
    {
        unsigned int depth = 0;
        for (const char* p = text; *p; ++p)
        {
            if (*p != '<')
            {
                continue;
            }
            if (std::strncmp(p, "<!--", 4) == 0)
            {
                const char* end = std::strstr(p + 4, "-->");
                if (!end)
                {
                    return nullptr; // the parser reports the unterminated comment
                }
                // Lands on the closing '>', which the loop's own increment then steps over.
                p = end + 2;
                continue;
            }
            if (p[1] == '/')
            {
                // A stray closing tag leaves the depth at 0; the unsigned counter would otherwise
                // wrap and exceed the limit at once.
                depth = depth > 0 ? depth - 1 : 0;
                continue;
            }
            // What the parser reads past as one piece closes no element, whatever tags its text seems to hold.
            if (p[1] == '?' || std::strncmp(p, "<![CDATA[", 9) == 0)
            {
                const char* end = std::strstr(p + 2, p[1] == '?' ? "?>" : "]]>");
                if (!end)
                {
                    return nullptr; // the parser reports the unterminated section
                }
                p = end + 1;
                continue;
            }
            if (p[1] == '!')
            {
                // Where the parser ends it: a document type at the '>' outside its bracketed internal subset
                // (quotes do not count there), any other declaration at the first '>'.
                const bool documentType = std::strncmp(p, "<!DOCTYPE", 9) == 0 && std::isspace(static_cast<unsigned char>(p[9]));
                // With an internal subset such as [<!ENTITY a "b">] the count is 1 at the inner
                // '>', which is passed over; after ']' it is 0 again and the next '>' ends the
                // declaration.
                unsigned int brackets = 0;
                for (p += 2; *p; ++p)
                {
                    if (documentType && *p == '[')
                    {
                        ++brackets;
                    }
                    else if (brackets > 0 && *p == ']')
                    {
                        --brackets;
                    }
                    else if (brackets == 0 && *p == '>')
                    {
                        break;
                    }
                }
                if (!*p)
                {
                    return nullptr;
                }
                continue;
            }
            // Counted before it is known whether the tag closes itself, so a childless element
            // needs a free level too: with maxDepth 2, the c in <a><b><c/> is over the limit and
            // the result points at its '<'.
            ++depth;
            if (depth > maxDepth)
            {
                return p;
            }
            // Inside quotes a '>' does not end the tag and a '/' before it does not close the
            // element, as in <a b="x/>y">.
            char quote = 0;
            for (++p; *p; ++p)
            {
                if (quote)
                {
                    if (*p == quote)
                    {
                        quote = 0;
                    }
                }
                else if (*p == '"' || *p == '\'')
                {
                    quote = *p;
                }
                else if (*p == '>')
                {
                    if (p[-1] == '/')
                    {
                        // Takes back this tag's own increment, so it cannot go below zero.
                        --depth;
                    }
                    break;
                }
            }
            if (!*p)
            {
                return nullptr;
            }
        }
        return nullptr;
    }

    bool ParseXmlInPlace(XmlReadDocument& document, char* text, unsigned int maxDepth, VQStd::string& error)
    {
        error.clear();
        // Has to precede the parse: exhausting the stack is not an exception the handlers below
        // could catch.
        if (!XmlNestingWithin(text, maxDepth))
        {
            return false;
        }
        // The library reports parse errors by exception; they end here.
        try
        {
            // Names and values of the nodes point into text, which is modified here and must
            // outlive the use of the document. Without data nodes, character data adds no children
            // of its own to the tree.
            document.m_impl->m_document.parse<rx::parse_no_data_nodes>(text);
        }
        catch (const rx::parse_error& parseError)
        {
            error = parseError.what();
            // An empty message stands for failures without a parser report, so a parse error must
            // not leave it empty.
            if (error.empty())
            {
                error = "unknown error";
            }
            return false;
        }
        catch (const std::exception& other)
        {
            error = other.what();
            return false;
        }
        // Text without any node, such as an empty string, parses without an exception but still
        // gives false, with error left empty as for excessive nesting.
        return document.m_impl->m_document.first_node() != nullptr;
    }

    XmlReadNode* XmlFirstNode(XmlReadDocument& document)
    {
        // Null when nothing was parsed. Unlike the child and sibling lookups, this applies no
        // filter on the node type.
        return Wrap(document.m_impl->m_document.first_node());
    }

    XmlReadNode* XmlFirstChild(XmlReadNode* node)
    {
        rx::xml_node<char>* child = Raw(node)->first_node();
        // Skips whatever is not an element, so callers see element children or null. The node
        // passed in must not be null.
        while (child && child->type() != rx::node_element)
        {
            child = child->next_sibling();
        }
        return Wrap(child);
    }

    XmlReadNode* XmlNextSibling(XmlReadNode* node)
    {
        rx::xml_node<char>* sibling = Raw(node)->next_sibling();
        while (sibling && sibling->type() != rx::node_element)
        {
            sibling = sibling->next_sibling();
        }
        return Wrap(sibling);
    }

    XmlReadNode* XmlParent(XmlReadNode* node)
    {
        // For a top-level element this is the document node itself, not null; a climb reaches null
        // one step later.
        return Wrap(Raw(node)->parent());
    }

    const char* XmlAttribute(XmlReadNode* node, const char* name)
    {
        for (rx::xml_attribute<char>* attribute = Raw(node)->first_attribute(); attribute; attribute = attribute->next_attribute())
        {
            // Compares up to the terminators the parser wrote into the text, case-sensitively. An
            // attribute with an empty value gives an empty string, which callers can tell from the
            // null of a missing one.
            if (std::strcmp(attribute->name(), name) == 0)
            {
                return attribute->value();
            }
        }
        return nullptr;
    }

    void XmlForEachAttribute(XmlReadNode* node, const VQStd::function<void(const char*, const char*)>& visit)
    {
        // Visits in document order, and a repeated name is visited again, whereas XmlAttribute
        // stops at the first.
        for (rx::xml_attribute<char>* attribute = Raw(node)->first_attribute(); attribute; attribute = attribute->next_attribute())
        {
            visit(attribute->name(), attribute->value());
        }
    }
} // namespace VQ::ObjectStreamInternal::Internal

/*
 * Builds the one-line text of an MJCFError from its known pieces and builds it again once the
 * document's path arrives. Both constructors end in format(), and setFileIfUnknown calls it a
 * second time, so what() matches the stored fields.
 */
#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <tinyxml2.h>

namespace mujoco
{
    namespace
    {
        std::string ElementText(const tinyxml2::XMLElement* element)
        {
            if (element == nullptr)
            {
                return std::string();
            }
            std::string text = element->Name();
            if (const char* name = element->Attribute("name"); name != nullptr && *name != '\0')
            {
                text += " '" + std::string(name) + "'";
            }
            return text;
        }
    } // namespace

    // The name and line are copied out here because the element dies with its document, which may
    // happen while the error is still travelling.
    MJCFError::MJCFError(const tinyxml2::XMLElement* element, const std::string& reason)
        : std::runtime_error(reason)
        , m_line(element != nullptr ? element->GetLineNum() : 0)
        , m_element(ElementText(element))
        , m_reason(reason)
    {
        format();
    }

    MJCFError::MJCFError(const std::string& file, int line, const std::string& reason)
        : std::runtime_error(reason)
        , m_file(file)
        , m_line(line)
        , m_reason(reason)
    {
        format();
    }

    // The rebuild changes m_text, so a pointer taken from what() earlier must not be used
    // afterwards.
    void MJCFError::setFileIfUnknown(const std::string& file)
    {
        if (m_file.empty())
        {
            m_file = file;
            format();
        }
    }

    void MJCFError::format()
    {
        m_text.clear();
        // The line appears only behind a file: "a.xml", 12, "geom 'g'" and "bad" give "a.xml:12:
        // geom 'g': bad", without the file "geom 'g': bad".
        if (!m_file.empty())
        {
            m_text = m_file;
            if (m_line > 0)
            {
                m_text += ":" + std::to_string(m_line);
            }
            m_text += ": ";
        }
        if (!m_element.empty())
        {
            m_text += m_element + ": ";
        }
        m_text += m_reason;
    }
} // namespace mujoco

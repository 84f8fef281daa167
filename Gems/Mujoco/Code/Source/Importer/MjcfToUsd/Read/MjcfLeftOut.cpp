/*
 * Builds the messages and the tally for XML elements that the import leaves out. An element takes
 * one of two paths: report warns at once, while countKind only adds to a group that a later
 * reportKinds call turns into one warning. Both raise the same total, which leftOutSummary can put
 * into words. The free functions choose the path for each element and compose the text of what it
 * held. File names reach the messages through the user data of the tinyxml2 document, so setSource
 * has to run before a document's elements are reported.
 */
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>

#include <Importer/MjcfToUsd/Model/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Debug/Report.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace mujoco
{
    namespace
    {
        constexpr const char* Window = "MjcfParser";

        std::string quoted(const char* text)
        {
            // A null pointer becomes an empty pair of quotes, since a std::string must not be
            // built from null.
            return "\"" + std::string(text != nullptr ? text : "") + "\"";
        }

        std::string plural(const std::string& tag, std::size_t count)
        {
            if (count == 1)
            {
                return tag;
            }
            // A y after a consonant becomes ies, so body gives bodies, but key has a vowel before
            // its y and gives keys. The size test keeps the index of the last letter but one in
            // range.
            if (tag.size() > 1 && tag.back() == 'y' && std::string_view("aeiou").find(tag[tag.size() - 2]) == std::string_view::npos)
            {
                return tag.substr(0, tag.size() - 1) + "ies";
            }
            if (tag.back() == 's' || tag.back() == 'x' || tag.ends_with("sh") || tag.ends_with("ch"))
            {
                return tag + "es";
            }
            return tag + "s";
        }

        // Walks depth first and counts a child before what lies below it. A body holding a geom,
        // followed by a joint, therefore gives the order body, geom, joint. The linear search over
        // a vector keeps that order of first appearance, which a sorted map would lose.
        void countBelow(const tinyxml2::XMLElement& element, std::vector<std::pair<std::string, std::size_t>>& counts)
        {
            for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            {
                const std::string tag = child->Name();
                auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == tag; });
                if (found == counts.end())
                {
                    counts.emplace_back(tag, 1);
                }
                else
                {
                    ++found->second;
                }
                countBelow(*child, counts);
            }
        }

        const std::string* sourceOf(const tinyxml2::XMLElement& element)
        {
            // The user data is untyped, so the cast holds only while setSource alone sets it on
            // these documents. It is null for a document that was never named.
            return static_cast<const std::string*>(element.GetDocument()->GetUserData());
        }

        //! "<file>:<line>", or "line <line>" for a document that was never named.
        std::string location(const std::string* source, int line)
        {
            return source != nullptr ? *source + ":" + std::to_string(line) : "line " + std::to_string(line);
        }

        //! "<name> <value>" for each attribute the element has, joined by ", ".
        std::string attributesText(const tinyxml2::XMLElement& element, std::initializer_list<const char*> names)
        {
            // The text follows the order of names, not that of the file. A missing attribute is
            // skipped, while one present but empty still shows, as a pair of quotes.
            std::string text;
            for (const char* name : names)
            {
                if (const char* value = element.Attribute(name))
                {
                    text += (text.empty() ? "" : ", ") + std::string(name) + " " + quoted(value);
                }
            }
            return text;
        }
    } // namespace

    void LeftOutContent::setSource(tinyxml2::XMLDocument& document, const std::string& file)
    {
        // The name is stored before its address is handed out. Names are never removed, so the
        // pointer holds for as long as this object lives, which must cover every later report on
        // the document.
        m_sources.push_back(file);
        document.SetUserData(&m_sources.back());
    }

    void LeftOutContent::report(const tinyxml2::XMLElement& element, const std::string& held)
    {
        const std::string where = location(sourceOf(element), element.GetLineNum());
        std::string what = element.Name();
        if (const char* name = element.Attribute("name"))
        {
            what += " " + quoted(name);
        }
        ++m_count;
        VQ_Warning(Window, false, "%s: %s left out; it held %s", where.c_str(), what.c_str(), held.c_str());
    }

    void LeftOutContent::countKind(const tinyxml2::XMLElement& element)
    {
        const std::string* source = sourceOf(element);
        const std::string_view tag(element.Name());
        ++m_count;
        // Sources are compared by address, not by text, so each setSource call starts groups of
        // its own.
        auto found = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& kind) { return kind.source == source && kind.tag == tag; });
        if (found == m_kinds.end())
        {
            // The tag is copied because the element's name belongs to its document, which may be
            // gone or reloaded by the time reportKinds runs. The line stays that of the first
            // element met.
            m_kinds.push_back(Kind{ source, std::string(tag), element.GetLineNum(), 1 });
        }
        else
        {
            ++found->count;
        }
    }

    void LeftOutContent::reportKinds()
    {
        for (const Kind& kind : m_kinds)
        {
            const std::string where = location(kind.source, kind.firstLine);
            VQ_Warning(Window, false, "%s: %zu %s left out%s", where.c_str(), kind.count, plural(kind.tag, kind.count).c_str(),
                       kind.count > 1 ? " (the first on this line)" : "");
        }
        // Only the groups are cleared. m_count keeps its value, so the closing summary still
        // includes these elements.
        m_kinds.clear();
    }

    std::string describeSubtree(const tinyxml2::XMLElement& element)
    {
        std::vector<std::pair<std::string, std::size_t>> counts;
        countBelow(element, counts);
        if (counts.empty())
        {
            return "no elements";
        }
        std::string text;
        for (const auto& [tag, count] : counts)
        {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + plural(tag, count);
        }
        return text;
    }

    void reportUnreadBodyChild(const tinyxml2::XMLElement& element, LeftOutContent& leftOut)
    {
        enum LeftOutChild : std::int32_t
        {
            Composite,
            Attach,
            Light,
            Other,
        };
        // A tag not listed here gives Other and passes silently. To report another tag, add it to
        // the enum, to this table and to the switch.
        constexpr NamedCode Tags[] = { { "composite", Composite }, { "attach", Attach }, { "light", Light } };
        switch (codeByName(Tags, element.Name(), Other))
        {
        case Composite:
        {
            std::string held = attributesText(element, { "type", "count" });
            // Without this test a composite with attributes but no children would read as type
            // "grid", no elements. With one joint below it the text becomes type "grid", 1 joint.
            if (element.FirstChildElement() != nullptr)
            {
                held += (held.empty() ? "" : ", ") + describeSubtree(element);
            }
            leftOut.report(element, held.empty() ? "no elements" : held);
            break;
        }
        case Attach:
        {
            const std::string held = attributesText(element, { "model", "body", "prefix" });
            leftOut.report(element, held.empty() ? "no elements" : held);
            break;
        }
        case Light:
            leftOut.countKind(element);
            break;
        default:
            break;
        }
    }

    void reportUnreadAssets(const tinyxml2::XMLElement& asset, LeftOutContent& leftOut)
    {
        // Looks at direct children only and follows no include. LoadAssetNode calls this again for
        // the root of each included file.
        for (const tinyxml2::XMLElement* model = asset.FirstChildElement("model"); model != nullptr; model = model->NextSiblingElement("model"))
        {
            const std::string held = attributesText(*model, { "file" });
            leftOut.report(*model, held.empty() ? "no file" : held);
        }
        // A skin is counted as one kind wherever it stands, asset or deformable section.
        for (const tinyxml2::XMLElement* skin = asset.FirstChildElement("skin"); skin != nullptr; skin = skin->NextSiblingElement("skin"))
        {
            leftOut.countKind(*skin);
        }
    }

    bool reportFlexCompWithoutSurface(const tinyxml2::XMLElement& element, const MJCFFlexComp& flex, LeftOutContent& leftOut)
    {
        // The decision rests on the values read into flex, while the message quotes the attributes
        // as the element writes them.
        if (flexCompHasSurface(flex))
        {
            return false;
        }
        leftOut.report(element, attributesText(element, { "dim", "type", "count" }) + " (a chain of bodies and slide joints in MuJoCo, no surface)");
        return true;
    }

    void reportUnreadDeformableChild(const tinyxml2::XMLElement& child, LeftOutContent& leftOut)
    {
        if (const std::string_view tag(child.Name()); tag == "flex" || tag == "skin")
        {
            leftOut.countKind(child);
        }
    }

    std::string builtinTexture(const tinyxml2::XMLElement& texture)
    {
        const char* builtin = texture.Attribute("builtin");
        // Only the builtin attribute decides: missing, empty and none all give an empty string.
        if (builtin == nullptr || std::string_view(builtin).empty() || std::string_view(builtin) == "none")
        {
            return std::string();
        }
        return "builtin " + quoted(builtin);
    }

    std::string leftOutSummary(const std::string& file, std::size_t count)
    {
        if (count == 0)
        {
            return std::string();
        }
        return file + ": " + std::to_string(count) + (count == 1 ? " element" : " elements") + " left out (see warnings)";
    }
} // namespace mujoco

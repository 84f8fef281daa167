/*
 * Tells the user which parts of an MJCF model are left out and what they held.
 * reportUnreadBodyChild and reportUnreadAssets build a short text from attributes and child counts
 * and pass it to LeftOutContent::report, which words the warning and raises the count of left-out
 * elements. setSource must run on an included document before its elements are reported, since
 * report takes the file name from the document's user data. leftOutSummary turns a count into one
 * line of text.
 */
#include <Importer/MjcfToUsd/MjcfLeftOut.h>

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
            return "\"" + std::string(text != nullptr ? text : "") + "\"";
        }

        // The tag as it reads after a number: for two, "body" becomes "bodies", "key" becomes
        // "keys" and "mesh" becomes "meshes".
        std::string plural(const std::string& tag, std::size_t count)
        {
            if (count == 1)
            {
                return tag;
            }
            // The size test keeps the index of the second-last letter in range for a one-letter
            // tag.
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

        // Adds every descendant to counts, a parent before its children. The linear search over a
        // vector keeps the tags in order of first appearance, where a std::map would sort them.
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

        //! "<name> <value>" for each attribute the element has, joined by ", ".
        std::string attributesText(const tinyxml2::XMLElement& element, std::initializer_list<const char*> names)
        {
            std::string text;
            // Attributes come out in the order of names, not in that of the file, and missing ones
            // are skipped.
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
        m_sources.push_back(file);
        // Only the address is stored, so the string must not move or go away while elements of the
        // document may still be reported.
        document.SetUserData(&m_sources.back());
    }

    void LeftOutContent::report(const tinyxml2::XMLElement& element, const std::string& held)
    {
        const auto* source = static_cast<const std::string*>(element.GetDocument()->GetUserData());
        const std::string where = source != nullptr ? *source + ":" + std::to_string(element.GetLineNum())
                                                    : "line " + std::to_string(element.GetLineNum());
        std::string what = element.Name();
        if (const char* name = element.Attribute("name"))
        {
            what += " " + quoted(name);
        }
        ++m_count;
        VQ_Warning(Window, false, "%s: %s left out; it held %s", where.c_str(), what.c_str(), held.c_str());
    }

    // Counts at any depth but leaves out the element itself: a body holding one geom and a child
    // body with two geoms gives "3 geoms, 1 body".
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

    // Acts on composite and attach and ignores every other tag, so a caller may pass whatever body
    // child it meets.
    void reportUnreadBodyChild(const tinyxml2::XMLElement& element, LeftOutContent& leftOut)
    {
        const tinyxml2::XMLElement* child = &element;
        const std::string_view tag(child->Name());
        if (tag == "composite")
        {
            std::string held = attributesText(*child, { "type", "count" });
            // Without this test a childless composite that has attributes would have ", no
            // elements" added after them.
            if (child->FirstChildElement() != nullptr)
            {
                held += (held.empty() ? "" : ", ") + describeSubtree(*child);
            }
            leftOut.report(*child, held.empty() ? "no elements" : held);
        }
        else if (tag == "attach")
        {
            const std::string held = attributesText(*child, { "model", "body", "prefix" });
            leftOut.report(*child, held.empty() ? "no elements" : held);
        }
    }

    // Looks only at the direct model children of the asset and makes one report for each.
    void reportUnreadAssets(const tinyxml2::XMLElement& asset, LeftOutContent& leftOut)
    {
        for (const tinyxml2::XMLElement* model = asset.FirstChildElement("model"); model != nullptr; model = model->NextSiblingElement("model"))
        {
            const std::string held = attributesText(*model, { "file" });
            leftOut.report(*model, held.empty() ? "no file" : held);
        }
    }

    // An empty result means there is no builtin texture: the attribute is missing, empty or
    // "none".
    std::string builtinTexture(const tinyxml2::XMLElement& texture)
    {
        const char* builtin = texture.Attribute("builtin");
        if (builtin == nullptr || std::string_view(builtin).empty() || std::string_view(builtin) == "none")
        {
            return std::string();
        }
        return "builtin " + quoted(builtin);
    }

    // Empty for a count of zero; a count of one gives "arm.xml: 1 element left out (see
    // warnings)".
    std::string leftOutSummary(const std::string& file, std::size_t count)
    {
        if (count == 0)
        {
            return std::string();
        }
        return file + ": " + std::to_string(count) + (count == 1 ? " element" : " elements") + " left out (see warnings)";
    }
} // namespace mujoco

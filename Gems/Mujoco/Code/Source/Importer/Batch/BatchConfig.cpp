/*
 * Turns the importer's XML configuration into a BatchConfig and a status. The file is read once
 * into memory, its raw text is searched for references to character 0, and only then is it parsed;
 * the options on the root element are taken before the model list. The first structural problem
 * ends the load with its own status, while an option value that can't be used as written only adds
 * a warning and the load goes on. The small value parsers accept a null pointer, which stands for
 * an absent attribute.
 */
#include <Importer/Batch/BatchConfig.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>

#include <VqCore/Math/NumberConversion.h>

#include <tinyxml2.h>

#include <cstring>
#include <string_view>

namespace Mujoco
{
    bool ParseConfigBool(const char* value)
    {
        return value != nullptr && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0);
    }

    std::int32_t ParseConfigInt(const char* value)
    {
        std::size_t consumed = 0;
        // Only the leading number counts here, so "12abc" gives 12 and "0.5" gives 0; consumed is
        // needed by the call but not used.
        const auto parsed = value ? VQ::NumberConversion::ParseLeadingInteger<std::int32_t>(value, consumed)
                                  : VQ::NumberConversion::Checked<std::int32_t>::Failure();
        return parsed ? parsed.GetValue() : 0;
    }

    bool IsWholeConfigInt(const char* value)
    {
        std::size_t consumed = 0;
        if (value == nullptr || !VQ::NumberConversion::ParseLeadingInteger<std::int32_t>(value, consumed))
        {
            return false;
        }
        // What follows the number may only be blanks: "12 " passes, while "0.5" leaves ".5" and
        // fails.
        const std::string_view rest(value + consumed);
        return rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
    }

    bool HasNulCharacterReference(std::string_view text)
    {
        for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2))
        {
            std::size_t digits = at + 2;
            if (digits < text.size() && (text[digits] == 'x' || text[digits] == 'X'))
            {
                ++digits;
            }
            // Skips the zeros and then asks for the semicolon. In "&#x00;" two zeros are passed
            // and ";" follows, so it matches; "&#10;" has no leading zero and "&#01;" stops at the
            // 1, so neither does.
            std::size_t end = digits;
            while (end < text.size() && text[end] == '0')
            {
                ++end;
            }
            if (end > digits && end < text.size() && text[end] == ';')
            {
                return true;
            }
        }
        return false;
    }

    BatchConfigStatus LoadBatchConfig(const std::string& path, BatchConfig& config)
    {
        // Entities are decoded, so a path may hold "&amp;", and whitespace is not collapsed, so
        // two spaces in a row in a file name survive.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        // A configuration that is a FIFO or a device would hold the tool in open().
        std::string bytes;
        mujoco::FileOpenStatus status;
        try
        {
            status = mujoco::ReadRegularFile(path, bytes);
        }
        catch (const mujoco::MJCFError& refused)
        {
            config.refusal = refused.reason();
            return BatchConfigStatus::LoadFailed;
        }
        if (status == mujoco::FileOpenStatus::NotRegular)
        {
            return BatchConfigStatus::NotRegular;
        }
        // This has to look at the raw bytes, since the parsed document no longer shows the
        // reference.
        if (HasNulCharacterReference(bytes))
        {
            return BatchConfigStatus::LoadFailed;
        }
        mujoco::ParseXmlFile(document, path, status, bytes);
        if (document.Error())
        {
            return BatchConfigStatus::LoadFailed;
        }
        const tinyxml2::XMLElement* root = document.FirstChildElement();
        // tinyxml2 takes a second root element without a word; its models would be lost in silence.
        if (root == nullptr || root->NextSiblingElement() != nullptr)
        {
            return BatchConfigStatus::NoElement;
        }

        // The file is written by hand: a value read otherwise than it was meant
        // ("yes" as false, "nan" as 0) is said.
        const std::string where = path + ":" + std::to_string(root->GetLineNum()) + ": ";
        const auto warn = [&](const char* attribute, const char* value, const std::string& rule, const std::string& taken) {
            config.warnings.push_back(where + attribute + "=\"" + value + "\" " + rule + "; " + taken + " is taken");
        };
        const auto readBool = [&](const char* attribute, bool& value) {
            const char* text = root->Attribute(attribute);
            value = ParseConfigBool(text);
            // An absent attribute is false without a warning, as are "false" and "0"; "yes" is
            // false with one.
            if (text != nullptr && std::strcmp(text, "false") != 0 && std::strcmp(text, "0") != 0 && !value)
            {
                warn(attribute, text, "is not true, 1, false or 0", "false");
            }
        };
        readBool("split_usd", config.split_usd);
        readBool("smooth_mesh", config.smooth_mesh);
        readBool("generate_global_config", config.generate_global_config);
        readBool("generate_lod", config.generate_lod);
        readBool("use_hub_cli", config.use_hub_cli);
        const char* ratio = root->Attribute("smooth_ratio");
        config.smooth_ratio = ParseConfigInt(ratio);
        // For "12abc" the warning says that 12 is taken, the same number stored above.
        if (ratio != nullptr && !IsWholeConfigInt(ratio))
        {
            warn("smooth_ratio", ratio, "is not a whole number of 32 bits", std::to_string(config.smooth_ratio));
        }

        // By now the options and their warnings are already in config, even if the list turns out
        // to be missing or doubled.
        const tinyxml2::XMLElement* list = root->FirstChildElement("mjcf_files");
        if (list == nullptr)
        {
            return BatchConfigStatus::NoMjcfFiles;
        }
        // The models of a further list would be lost in silence, as those of a second root.
        if (const tinyxml2::XMLElement* another = list->NextSiblingElement("mjcf_files"))
        {
            config.refusal = path + ":" + std::to_string(another->GetLineNum()) + ": more than one mjcf_files section; list every model in the first";
            return BatchConfigStatus::SeveralMjcfFiles;
        }
        config.files.clear();
        for (const tinyxml2::XMLElement* file = list->FirstChildElement("file"); file != nullptr;
             file = file->NextSiblingElement("file"))
        {
            const char* text = file->GetText();
            // GetText gives null for an element without text, and a std::string must not be built
            // from null; the empty entry keeps later indices in document order.
            config.files.emplace_back(text != nullptr ? text : "");
        }
        return BatchConfigStatus::Loaded;
    }
} // namespace Mujoco

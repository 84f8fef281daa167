#include <Importer/Batch/BatchConfig.h>

#include <Importer/MjcfToUsd/MjcfFileRead.h>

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
        const auto parsed = value ? VQ::NumberConversion::ParseLeadingInteger<std::int32_t>(value, consumed)
                                  : VQ::NumberConversion::Checked<std::int32_t>::Failure();
        return parsed ? parsed.GetValue() : 0;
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
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        // A configuration that is a FIFO or a device would hold the tool in open().
        std::string bytes;
        const mujoco::FileOpenStatus status = mujoco::ReadRegularFile(path, bytes);
        if (status == mujoco::FileOpenStatus::NotRegular || HasNulCharacterReference(bytes))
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

        config.split_usd = ParseConfigBool(root->Attribute("split_usd"));
        config.smooth_mesh = ParseConfigBool(root->Attribute("smooth_mesh"));
        config.generate_global_config = ParseConfigBool(root->Attribute("generate_global_config"));
        config.generate_lod = ParseConfigBool(root->Attribute("generate_lod"));
        config.use_hub_cli = ParseConfigBool(root->Attribute("use_hub_cli"));
        config.smooth_ratio = ParseConfigInt(root->Attribute("smooth_ratio"));

        const tinyxml2::XMLElement* list = root->FirstChildElement("mjcf_files");
        if (list == nullptr)
        {
            return BatchConfigStatus::NoMjcfFiles;
        }
        config.files.clear();
        for (const tinyxml2::XMLElement* file = list->FirstChildElement("file"); file != nullptr;
             file = file->NextSiblingElement("file"))
        {
            const char* text = file->GetText();
            config.files.emplace_back(text != nullptr ? text : "");
        }
        return BatchConfigStatus::Loaded;
    }
} // namespace Mujoco

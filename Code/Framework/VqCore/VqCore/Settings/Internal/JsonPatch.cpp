#include <VqCore/Settings/Internal/JsonPatch.h>

#include <rapidjson/pointer.h>

#include <charconv>

namespace VQ::SettingsInternal
{
    void AppendJsonPointerToken(VQStd::string& path, VQStd::string_view token)
    {
        path.push_back('/');
        for (char c : token)
        {
            if (c == '~')
            {
                path.append("~0");
            }
            else if (c == '/')
            {
                path.append("~1");
            }
            else
            {
                path.push_back(c);
            }
        }
    }

    void DeepCopy(rapidjson::Value& target, const rapidjson::Value& source, JsonAllocator& allocator)
    {
        switch (source.GetType())
        {
        case rapidjson::kStringType:
            target.SetString(source.GetString(), source.GetStringLength(), allocator);
            break;
        case rapidjson::kObjectType:
            target.SetObject();
            for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
            {
                rapidjson::Value name(member->name.GetString(), member->name.GetStringLength(), allocator);
                rapidjson::Value value;
                DeepCopy(value, member->value, allocator);
                target.AddMember(name, value, allocator);
            }
            break;
        case rapidjson::kArrayType:
            target.SetArray();
            target.Reserve(source.Size(), allocator);
            for (const rapidjson::Value& element : source.GetArray())
            {
                rapidjson::Value value;
                DeepCopy(value, element, allocator);
                target.PushBack(value, allocator);
            }
            break;
        default:
            // Numbers, booleans and null own no memory.
            target.CopyFrom(source, allocator);
            break;
        }
    }

    namespace
    {
        void MergePatch(rapidjson::Value& target, const rapidjson::Value& patch, JsonAllocator& allocator, VQStd::string& path,
                        const ChangedPathCallback& onChanged)
        {
            if (!patch.IsObject())
            {
                DeepCopy(target, patch, allocator);
                if (onChanged)
                {
                    onChanged(path);
                }
                return;
            }
            if (!target.IsObject())
            {
                target.SetObject();
                if (onChanged && patch.MemberCount() == 0)
                {
                    onChanged(path);
                }
            }
            const std::size_t parentLength = path.size();
            for (auto member = patch.MemberBegin(); member != patch.MemberEnd(); ++member)
            {
                AppendJsonPointerToken(path, VQStd::string_view(member->name.GetString(), member->name.GetStringLength()));
                auto existing = target.FindMember(member->name);
                if (member->value.IsNull())
                {
                    if (existing != target.MemberEnd())
                    {
                        target.EraseMember(existing);
                        if (onChanged)
                        {
                            onChanged(path);
                        }
                    }
                }
                else
                {
                    if (existing == target.MemberEnd())
                    {
                        target.AddMember(rapidjson::Value(member->name.GetString(), member->name.GetStringLength(), allocator), rapidjson::Value(), allocator);
                        existing = target.MemberEnd() - 1;
                    }
                    MergePatch(existing->value, member->value, allocator, path, onChanged);
                }
                path.resize(parentLength);
            }
        }

        struct Location
        {
            rapidjson::Value* m_parent = nullptr; //!< null for the whole target
            const rapidjson::Pointer::Token* m_token = nullptr;
        };

        bool IsAppendToken(const rapidjson::Pointer::Token& token)
        {
            return token.length == 1 && token.name[0] == '-';
        }

        //! The parent of the pointer's last token, which must exist.
        bool Locate(rapidjson::Value& root, const rapidjson::Pointer& pointer, Location& location)
        {
            const std::size_t count = pointer.GetTokenCount();
            if (count == 0)
            {
                location = {};
                return true;
            }
            const rapidjson::Pointer parentPointer(pointer.GetTokens(), count - 1);
            location.m_parent = parentPointer.Get(root);
            location.m_token = &pointer.GetTokens()[count - 1];
            return location.m_parent != nullptr;
        }

        rapidjson::Value* Resolve(rapidjson::Value& root, const Location& location)
        {
            if (!location.m_parent)
            {
                return &root;
            }
            const rapidjson::Pointer::Token& token = *location.m_token;
            if (location.m_parent->IsObject())
            {
                auto member = location.m_parent->FindMember(rapidjson::Value(rapidjson::StringRef(token.name, token.length)));
                return member == location.m_parent->MemberEnd() ? nullptr : &member->value;
            }
            if (location.m_parent->IsArray() && token.index != rapidjson::kPointerInvalidIndex && token.index < location.m_parent->Size())
            {
                return &(*location.m_parent)[token.index];
            }
            return nullptr;
        }

        bool AddAt(rapidjson::Value& root, const Location& location, rapidjson::Value& value, JsonAllocator& allocator, VQStd::string& why)
        {
            if (!location.m_parent)
            {
                root.Swap(value);
                return true;
            }
            rapidjson::Value& parent = *location.m_parent;
            const rapidjson::Pointer::Token& token = *location.m_token;
            if (parent.IsObject())
            {
                const rapidjson::Value name(token.name, token.length, allocator);
                auto member = parent.FindMember(name);
                if (member != parent.MemberEnd())
                {
                    member->value.Swap(value);
                }
                else
                {
                    parent.AddMember(rapidjson::Value(name.GetString(), name.GetStringLength(), allocator), value, allocator);
                }
                return true;
            }
            if (parent.IsArray())
            {
                if (IsAppendToken(token))
                {
                    parent.PushBack(value, allocator);
                    return true;
                }
                if (token.index == rapidjson::kPointerInvalidIndex || token.index > parent.Size())
                {
                    why = "the array index is out of range";
                    return false;
                }
                parent.PushBack(rapidjson::Value(), allocator);
                for (rapidjson::SizeType i = parent.Size() - 1; i > token.index; --i)
                {
                    parent[i].Swap(parent[i - 1]);
                }
                parent[token.index].Swap(value);
                return true;
            }
            why = "the parent is neither an object nor an array";
            return false;
        }

        bool RemoveAt(const Location& location, rapidjson::Value& removed, VQStd::string& why)
        {
            if (!location.m_parent)
            {
                why = "the whole document cannot be removed";
                return false;
            }
            rapidjson::Value& parent = *location.m_parent;
            const rapidjson::Pointer::Token& token = *location.m_token;
            if (parent.IsObject())
            {
                auto member = parent.FindMember(rapidjson::Value(rapidjson::StringRef(token.name, token.length)));
                if (member != parent.MemberEnd())
                {
                    removed.Swap(member->value);
                    parent.EraseMember(member);
                    return true;
                }
            }
            else if (parent.IsArray() && token.index != rapidjson::kPointerInvalidIndex && token.index < parent.Size())
            {
                removed.Swap(parent[token.index]);
                parent.Erase(parent.Begin() + token.index);
                return true;
            }
            why = "the path does not exist";
            return false;
        }

        const rapidjson::Value* StringMember(const rapidjson::Value& operation, const char* name)
        {
            auto member = operation.FindMember(name);
            return member != operation.MemberEnd() && member->value.IsString() ? &member->value : nullptr;
        }

        bool ApplyOperation(rapidjson::Value& root, const rapidjson::Value& operation, JsonAllocator& allocator, VQStd::string& changedPath,
                            VQStd::string& why)
        {
            if (!operation.IsObject())
            {
                why = "the operation is not an object";
                return false;
            }
            const rapidjson::Value* op = StringMember(operation, "op");
            const rapidjson::Value* pathText = StringMember(operation, "path");
            if (!op || !pathText)
            {
                why = "the operation needs the string members \"op\" and \"path\"";
                return false;
            }
            const VQStd::string_view name(op->GetString(), op->GetStringLength());
            const rapidjson::Pointer pointer(pathText->GetString(), pathText->GetStringLength());
            if (!pointer.IsValid())
            {
                why = "\"path\" is not a valid JSON pointer";
                return false;
            }
            changedPath.assign(pathText->GetString(), pathText->GetStringLength());
            Location location;
            if (!Locate(root, pointer, location))
            {
                why = "the parent of \"path\" does not exist";
                return false;
            }
            const auto valueMember = operation.FindMember("value");
            const bool hasValue = valueMember != operation.MemberEnd();

            if (name == "add" || name == "replace" || name == "test")
            {
                if (!hasValue)
                {
                    why = "the operation needs a \"value\"";
                    return false;
                }
                rapidjson::Value* existing = Resolve(root, location);
                if (name == "test")
                {
                    if (!existing || *existing != valueMember->value)
                    {
                        why = "the test did not match";
                        return false;
                    }
                    changedPath.clear();
                    return true;
                }
                if (name == "replace")
                {
                    if (!existing)
                    {
                        why = "the path does not exist";
                        return false;
                    }
                    DeepCopy(*existing, valueMember->value, allocator);
                    return true;
                }
                rapidjson::Value copy;
                DeepCopy(copy, valueMember->value, allocator);
                return AddAt(root, location, copy, allocator, why);
            }
            if (name == "remove")
            {
                rapidjson::Value removed;
                return RemoveAt(location, removed, why);
            }
            if (name == "move" || name == "copy")
            {
                const rapidjson::Value* fromText = StringMember(operation, "from");
                if (!fromText)
                {
                    why = "the operation needs the string member \"from\"";
                    return false;
                }
                const rapidjson::Pointer from(fromText->GetString(), fromText->GetStringLength());
                Location fromLocation;
                if (!from.IsValid() || !Locate(root, from, fromLocation) || !Resolve(root, fromLocation))
                {
                    why = "\"from\" does not exist";
                    return false;
                }
                rapidjson::Value value;
                if (name == "copy")
                {
                    DeepCopy(value, *Resolve(root, fromLocation), allocator);
                    return AddAt(root, location, value, allocator, why);
                }
                const VQStd::string_view fromView(fromText->GetString(), fromText->GetStringLength());
                const VQStd::string_view toView(changedPath);
                if (toView.size() > fromView.size() && toView.starts_with(fromView) && toView[fromView.size()] == '/')
                {
                    why = "a value cannot be moved into itself";
                    return false;
                }
                if (!RemoveAt(fromLocation, value, why))
                {
                    return false;
                }
                // The removal may have shifted what "path" addresses: locate it again.
                if (!Locate(root, pointer, location))
                {
                    why = "the parent of \"path\" does not exist";
                    return false;
                }
                return AddAt(root, location, value, allocator, why);
            }
            why = "the operation is unknown";
            return false;
        }
    } // namespace

    void ApplyMergePatch(rapidjson::Value& target, const rapidjson::Value& patch, JsonAllocator& allocator, const ChangedPathCallback& onChanged)
    {
        VQStd::string path;
        MergePatch(target, patch, allocator, path, onChanged);
    }

    bool ApplyJsonPatch(rapidjson::Value& target, const rapidjson::Value& patch, JsonAllocator& allocator, const ChangedPathCallback& onChanged,
                        VQStd::string& error)
    {
        if (!patch.IsArray())
        {
            error = "a JSON Patch must be an array of operations";
            return false;
        }
        // Work on a copy so that a failing operation leaves the target as it was.
        rapidjson::Value working;
        DeepCopy(working, target, allocator);
        VQStd::vector<VQStd::string> changedPaths;
        for (rapidjson::SizeType index = 0; index < patch.Size(); ++index)
        {
            VQStd::string changedPath;
            VQStd::string why;
            if (!ApplyOperation(working, patch[index], allocator, changedPath, why))
            {
                char digits[16];
                const auto converted = std::to_chars(digits, digits + sizeof(digits), index);
                error = "JSON Patch operation " + VQStd::string(digits, converted.ptr) + " failed: " + why;
                return false;
            }
            if (!changedPath.empty() || patch[index].FindMember("op")->value != "test")
            {
                changedPaths.push_back(std::move(changedPath));
            }
        }
        target.Swap(working);
        if (onChanged)
        {
            for (const VQStd::string& path : changedPaths)
            {
                onChanged(path);
            }
        }
        return true;
    }
} // namespace VQ::SettingsInternal

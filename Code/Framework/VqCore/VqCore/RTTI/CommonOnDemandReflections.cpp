// The script classes of the string types, the void outcome and the
// type-erased value, reflected when a method first mentions one of them.
// The strings share one method set; every class converts directly between
// its script value and its native value through its reader-writer pair.

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <cctype>
#include <locale>
#include <new>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;

        const Attr::ExcludeFlags Excluded = Attr::ExcludeFlags::ListAndDocumentation;

        //! The method set of a string type S.
        template<class S>
        struct StringScript
        {
            static S Make(std::string_view text) { return S(text.data(), text.size()); }
            static std::string_view View(const S& text) { return std::string_view(text.data(), text.size()); }

            static const char* CStr(const S& text) { return text.c_str(); }
            static int Length(const S& text) { return static_cast<int>(text.size()); }
            static bool Equal(const S& left, const S& right) { return View(left) == View(right); }
            static int Find(const S& text, const S& toFind, std::size_t start)
            {
                if (start > text.size())
                {
                    return -1;
                }
                const std::size_t at = View(text).find(View(toFind), start);
                return at == std::string_view::npos ? -1 : static_cast<int>(at);
            }
            static S Substring(const S& text, std::size_t position, std::size_t count)
            {
                return position > text.size() ? S() : Make(View(text).substr(position, count));
            }
            static S Replace(const S& text, const S& toFind, const S& replacement)
            {
                const std::string_view find = View(toFind);
                if (find.empty())
                {
                    return text;
                }
                VQStd::string result;
                const std::string_view source = View(text);
                std::size_t from = 0;
                for (std::size_t at = source.find(find); at != std::string_view::npos; at = source.find(find, from))
                {
                    result.append(source.data() + from, at - from);
                    result.append(replacement.data(), replacement.size());
                    from = at + find.size();
                }
                result.append(source.data() + from, source.size() - from);
                return Make(result);
            }
            static S ReplaceByIndex(const S& text, std::size_t first, std::size_t last, const S& replacement)
            {
                const std::string_view source = View(text);
                if (first > last || first >= source.size())
                {
                    return text;
                }
                // Compared before adding one, so that the largest last index (-1 from a script) reaches the end
                // instead of wrapping to 0 and keeping the whole text behind the replacement.
                const std::size_t end = last < source.size() ? last + 1 : source.size();
                VQStd::string result(source.substr(0, first));
                result.append(replacement.data(), replacement.size());
                result.append(source.substr(end));
                return Make(result);
            }
            static S Add(const S& left, const S& right)
            {
                VQStd::string result(View(left));
                result.append(View(right));
                return Make(result);
            }
            static bool IsSpace(char c) { return std::isspace(c, std::locale()); }
            static S TrimLeft(const S& text)
            {
                std::string_view view = View(text);
                while (!view.empty() && IsSpace(view.front()))
                {
                    view.remove_prefix(1);
                }
                return Make(view);
            }
            static S TrimRight(const S& text)
            {
                std::string_view view = View(text);
                while (!view.empty() && IsSpace(view.back()))
                {
                    view.remove_suffix(1);
                }
                return Make(view);
            }
            static S ToLower(const S& text)
            {
                S result = text;
                for (char& c : result)
                {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return result;
            }
            static S ToUpper(const S& text)
            {
                S result = text;
                for (char& c : result)
                {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                return result;
            }
            static S Join(const VQStd::vector<S>& parts, const S& separator)
            {
                VQStd::string result;
                for (std::size_t i = 0; i < parts.size(); ++i)
                {
                    if (i != 0)
                    {
                        result.append(View(separator));
                    }
                    result.append(View(parts[i]));
                }
                return Make(result);
            }
            static VQStd::vector<S> Split(const S& text, const S& delimiters)
            {
                VQStd::vector<S> parts;
                StringFunc::TokenizeVisitor(View(text), [&parts](VQStd::string_view token) { parts.push_back(Make(token)); }, View(delimiters),
                    false, false);
                return parts;
            }

            //! A script string gives its text, an object of the class a copy; anything else an empty string.
            static void ScriptConstructor(S* self, ScriptDataContext& dc)
            {
                ::new (static_cast<void*>(self)) S();
                if (dc.GetNumArguments() != 1)
                {
                    return;
                }
                const char* text = nullptr;
                const S* other = nullptr;
                if (dc.IsString(0) && dc.ReadArg(0, text) && text)
                {
                    *self = Make(text);
                }
                else if (dc.ReadArg(0, other) && other)
                {
                    *self = *other;
                }
            }
        };

        template<class S>
        void ReflectString(ReflectContext* reflectContext, LuaToStackFunction toLua, LuaFromStackFunction fromLua)
        {
            auto* context = reflectContext ? RttiCast<BehaviorContext>(reflectContext) : nullptr;
            if (!context)
            {
                return;
            }
            using M = StringScript<S>;
            auto builder = context->Class<S>();
            if (!builder.m_class)
            {
                return;
            }
            builder->Attribute(Attr::ExcludeFrom, Excluded)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->template ConstructorWithClass<S, const S&>()
                ->Attribute(Attr::ConstructorOverride, &M::ScriptConstructor)
                ->Attribute(Attr::StackConverter, ScriptReaderWriter{ toLua, fromLua })
                ->Method("c_str", &M::CStr)
                ->Method("Length", &M::Length)
                ->Attribute(Attr::Operator, Attr::OperatorType::Length)
                ->Method("Equal", &M::Equal)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Method("Find", &M::Find)
                ->Method("Substring", &M::Substring)
                ->Method("Replace", &M::Replace)
                ->Method("ReplaceByIndex", &M::ReplaceByIndex)
                ->Method("Add", &M::Add)
                ->Attribute(Attr::Operator, Attr::OperatorType::Concat)
                ->Method("TrimLeft", &M::TrimLeft)
                ->Method("TrimRight", &M::TrimRight)
                ->Method("ToLower", &M::ToLower)
                ->Method("ToUpper", &M::ToUpper)
                ->Method("Join", &M::Join)
                ->Method("Split", &M::Split);
        }

        using View = VQStd::string_view;

        VQStd::string ViewToString(View view) { return VQStd::string(view); }
        const char* ViewData(View view) { return view.data(); }
        int ViewLength(View* view) { return static_cast<int>(view->size()); }
        std::size_t ViewSize(View* view) { return view->size(); }
        std::size_t ViewFind(View* view, View toFind, std::size_t position) { return view->find(toFind, position); }
        View ViewSubstr(View* view, std::size_t position, std::size_t count)
        {
            return position > view->size() ? View() : view->substr(position, count);
        }
        void ViewRemovePrefix(View* view, std::size_t count) { view->remove_prefix(count < view->size() ? count : view->size()); }
        void ViewRemoveSuffix(View* view, std::size_t count) { view->remove_suffix(count < view->size() ? count : view->size()); }

        void StringViewScriptConstructor(View* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) View();
            if (dc.GetNumArguments() != 1)
            {
                return;
            }
            const char* text = nullptr;
            const View* other = nullptr;
            if (dc.IsString(0))
            {
                // The script's own string storage keeps the text while the script holds it.
                if (dc.ReadArg(0, text) && text)
                {
                    *self = View(text);
                }
            }
            else if (dc.ReadArg(0, other) && other)
            {
                *self = *other;
            }
        }

        const VQStd::string& VoidOutcomeName()
        {
            static VQStd::string s_name;
            return s_name;
        }
        VQStd::string GetVoidOutcomeName() { return VoidOutcomeName(); }
        VQStd::string GetVoidOutcomeToolTip()
        {
            return "An outcome is a combination of a Success/Failure state along with a resulting result type.";
        }
    } // namespace

    namespace CommonOnDemandReflections
    {
        void ReflectCommonString(ReflectContext* context)
        {
            ReflectString<VQStd::string>(context, &Internal::LuaStringToStack, &Internal::LuaStringFromStack);
        }

        void ReflectCommonFixedString(ReflectContext* context)
        {
            ReflectString<VQStd::basic_fixed_string<char, 1024>>(context, &Internal::LuaFixedStringToStack, &Internal::LuaFixedStringFromStack);
        }

        void ReflectCommonStringView(ReflectContext* reflectContext)
        {
            auto* context = reflectContext ? RttiCast<BehaviorContext>(reflectContext) : nullptr;
            if (!context)
            {
                return;
            }
            const BehaviorParameterOverrides self("This", "Reference to the object the method is being performed on");
            auto builder = context->Class<View>();
            if (!builder.m_class)
            {
                return;
            }
            builder->Attribute(Attr::Category, VQStd::string("Core"))
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->ConstructorWithClass<View, const char*>()
                ->Attribute(Attr::ConstructorOverride, &StringViewScriptConstructor)
                ->Attribute(Attr::StackConverter, ScriptReaderWriter{ &Internal::LuaStringViewToStack, &Internal::LuaStringViewFromStack })
                ->Method("ToString", &ViewToString, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 1>{
                        BehaviorParameterOverrides("Reference", "String view object being converted to string") })
                ->Attribute(Attr::ToolTip, VQStd::string("Converts string_view to string"))
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("data", &ViewData)
                ->Attribute(Attr::ToolTip, VQStd::string("Returns reference to raw string data"))
                ->Method("length", &ViewLength, nullptr, VQStd::array<BehaviorParameterOverrides, 1>{ self })
                ->Attribute(Attr::ToolTip, VQStd::string("Returns length of string view"))
                ->Attribute(Attr::Operator, Attr::OperatorType::Length)
                ->Method("size", &ViewSize, nullptr, VQStd::array<BehaviorParameterOverrides, 1>{ self })
                ->Attribute(Attr::ToolTip, VQStd::string("Returns length of string view"))
                ->Method("find", &ViewFind, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 3>{ self, BehaviorParameterOverrides("View", "View to search "),
                        BehaviorParameterOverrides("Position", "Index in view to start search") })
                ->Attribute(Attr::ToolTip, VQStd::string("Searches for supplied string within this string"))
                ->Method("substr", &ViewSubstr, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 3>{ self,
                        BehaviorParameterOverrides("Position", "Index in view that indicates the beginning of the sub string"),
                        BehaviorParameterOverrides("Count", "Length of characters that sub string view occupies") })
                ->Attribute(Attr::ToolTip, VQStd::string("Creates a sub view of this string view. The string data is not actually modified"))
                ->Method("remove_prefix", &ViewRemovePrefix, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 2>{ self, BehaviorParameterOverrides("Count", "Number of characters to remove from start of view") })
                ->Attribute(Attr::ToolTip, VQStd::string("Moves the supplied number of characters from the beginning of this sub view"))
                ->Method("remove_suffix", &ViewRemoveSuffix, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 2>{ self, BehaviorParameterOverrides("Count", "Number of characters to remove from end of view") })
                ->Attribute(Attr::ToolTip, VQStd::string("Moves the supplied number of characters from the end of this sub view"));
        }

        void ReflectVoidOutcome(ReflectContext* reflectContext)
        {
            auto* context = reflectContext ? RttiCast<BehaviorContext>(reflectContext) : nullptr;
            if (!context)
            {
                return;
            }
            using O = Outcome<void, void>;
            auto builder = context->Class<O>("Outcome<void, void>");
            if (!builder.m_class)
            {
                return;
            }
            // Storage the binding prepares for a result must hold a constructed outcome.
            builder.m_class->m_defaultConstructor = [](void* address, void*) { ::new (address) O(O::Success()); };
            const VQStd::string part = Internal::ScriptTypeDisplayName(*context, VqTypeInfo<void>::Uuid());
            const_cast<VQStd::string&>(VoidOutcomeName()) = Internal::FormatContainerName("Outcome<%s, %s>", { part, part });
            const AttributeIsValid valid = AttributeIsValid::IfPresent;
            builder->Attribute(Attr::ExcludeFrom, Excluded)
                ->Attribute(Internal::ContainerAttribute_4817D9FB, true)
                ->Attribute(Attr::NameOverride, &GetVoidOutcomeName)
                ->Attribute(Attr::Category, &GetVoidOutcomeName)
                ->Attribute(Attr::ToolTip, &GetVoidOutcomeToolTip)
                ->Attribute(Internal::ContainerAttribute_4817D9FB, valid)
                ->Attribute(Internal::ContainerAttribute_0034F5BB, valid)
                ->Method("Failure", +[]() { return O::Failure(); })
                ->Method("Success", +[]() { return O::Success(); })
                ->Method("IsSuccess", +[](const O* outcome) { return outcome->IsSuccess(); });
        }

        void ReflectStdAny(ReflectContext* reflectContext)
        {
            auto* context = reflectContext ? RttiCast<BehaviorContext>(reflectContext) : nullptr;
            if (!context)
            {
                return;
            }
            auto builder = context->Class<std::any>();
            if (!builder.m_class)
            {
                return;
            }
            builder->Attribute(Attr::ExcludeFrom, Excluded)
                ->Attribute(Attr::Ignore, true)
                ->Attribute(Attr::StackConverter, ScriptReaderWriter{ &Internal::LuaAnyToStack, &Internal::LuaAnyFromStack });
        }
    } // namespace CommonOnDemandReflections
} // namespace VQ

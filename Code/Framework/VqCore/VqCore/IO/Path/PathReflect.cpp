/*
 * Makes the path types known to the serialization, JSON and script systems, with PathReflect as
 * the entry point. The script members are free templates over the path class that turn the object
 * into a PathView first, so one body serves the view and both owning paths. A view given to a
 * script points into text owned by some Lua value, so the script constructor of views and the
 * members that return views go through overrides that tie the new object to that value.
 * Registration order matters, because an attribute applies to the item added just before it.
 */
#include <VqCore/IO/Path/PathReflect.h>

#include <VqCore/IO/Path/PathSerializer.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/Json/PathSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/InstanceFactory.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <lua.hpp>

#include <new>
#include <string>
#include <type_traits>

namespace VQ
{
    // The type_identity argument only selects the overload, so no path object is needed. The text
    // is parsed once, on the first call, and later calls return a copy of that static.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::PathView>)
    {
        static const Uuid s_id = Uuid::CreateString("{A3F81F4A-F87C-4CD6-8328-7E9C9C83D131}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::PathView>)
    {
        return TypeNameString("VQ::IO::PathView");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::Path>)
    {
        static const Uuid s_id = Uuid::CreateString("{88E0A40F-3085-4CAB-8B11-EF5A2659C71A}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::Path>)
    {
        return TypeNameString("VQ::IO::Path");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::FixedMaxPath>)
    {
        static const Uuid s_id = Uuid::CreateString("{FA6CA49F-376A-417C-9767-DD50744DF203}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::FixedMaxPath>)
    {
        return TypeNameString("VQ::IO::FixedMaxPath");
    }
} // namespace VQ

namespace VQ::IO
{
    namespace
    {
        // The factory and the serializer are both instantiated for the same PathType, so each path
        // class gets its own pair.
        template<class PathType>
        void ReflectPathClass(SerializeContext& context)
        {
            context.Class<PathType>(&Serialize::InstanceFactory<PathType>::GetInstance())
                ->Serializer(&PathSerializer<PathType>::GetInstance());
        }

        // The script classes speak the vocabulary of a pure-path model. A view answers
        // with views where it can point into its own text and with fixed paths where it
        // must build one; an owning path answers with paths of its own type, so that
        // nothing a script keeps points into a path that may go away.
        template<class P>
        constexpr bool IsView = std::is_same_v<P, PathView>;
        // Joining onto a view therefore gives a FixedMaxPath, bounded by MaxPathLength, while
        // joining onto a Path gives a Path.
        template<class P>
        using BuiltPath = std::conditional_t<IsView<P>, FixedMaxPath, P>;
        // Parts, Parents and Parent use this type. For PathView the results still point into the
        // source text and need its owner alive; for an owning class each result holds its own
        // copy.
        template<class P>
        using PartPath = std::conditional_t<IsView<P>, PathView, P>;

        // Takes a pointer, so an owning path is not copied on the way; the view is good only as
        // long as self's text is.
        template<class P>
        PathView ViewOf(const P* self)
        {
            return PathView(*self);
        }

        // Copies the characters, so the string does not depend on the path it came from.
        VQStd::string Text(PathView view)
        {
            return VQStd::string(view.Native());
        }

        // Works on a copy, so the script's left operand is unchanged.
        template<class P>
        BuiltPath<P> TrueDiv(const P* self, VQStd::string_view text)
        {
            BuiltPath<P> result(ViewOf(self));
            result /= text;
            return result;
        }

        template<class P>
        u64 Hash(const P* self)
        {
            return static_cast<u64>(hash_value(ViewOf(self)));
        }

        template<class P>
        VQStd::string Str(const P* self)
        {
            return Text(ViewOf(self));
        }

        // Used for the owning classes only, since a view can end in the middle of a longer text
        // and has no terminator of its own. The pointer refers to self's storage and goes stale
        // with it.
        template<class P>
        const char* CStr(const P* self)
        {
            return self->c_str();
        }

        // The result points into self. Scripts reach this through ScriptViewOfSelf, which keeps
        // self alive for as long as the view is held.
        template<class P>
        PathView ToView(const P* self)
        {
            return ViewOf(self);
        }

        // All six comparisons read the sign of the same Compare call, so equality and ordering
        // cannot disagree with each other.
        template<class P>
        bool Equal(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) == 0;
        }
        template<class P>
        bool NotEqual(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) != 0;
        }
        template<class P>
        bool Less(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) < 0;
        }
        template<class P>
        bool Greater(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) > 0;
        }
        template<class P>
        bool LessEqual(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) <= 0;
        }
        template<class P>
        bool GreaterEqual(const P* self, const P& other)
        {
            return ViewOf(self).Compare(PathView(other)) >= 0;
        }

        //! The anchor (when there is one), then each part of the relative path.
        template<class P>
        VQStd::vector<PartPath<P>> Parts(const P* self)
        {
            // With a backslash preferred, "C:\a\b" gives "C:\", "a" and "b": the root name and
            // root directory share one entry, and a path without a root starts with its first
            // name.
            const PathView view = ViewOf(self);
            VQStd::vector<PartPath<P>> parts;
            const PathView anchor = view.RootPath();
            if (!anchor.empty())
            {
                parts.emplace_back(anchor);
            }
            // The view's own separator is passed on because it decides whether a drive or network
            // prefix counts as a root name.
            for (parser::PathParser parser = parser::PathParser::CreateBegin(view.Native(), view.PreferredSeparator()); parser; parser.Increment())
            {
                // The root parts are skipped because the anchor already covers them. "." and ".."
                // are names to the parser and stay in the list.
                if (parser.InFilename())
                {
                    parts.emplace_back(PathView(*parser, view.PreferredSeparator()));
                }
            }
            return parts;
        }

        template<class P>
        VQStd::string Drive(const P* self)
        {
            return Text(ViewOf(self).RootName());
        }

        template<class P>
        VQStd::string Root(const P* self)
        {
            const PathView view = ViewOf(self);
            // The answer is one preferred separator however many the text holds, and the root name
            // is left to Drive.
            return view.HasRootDirectory() ? VQStd::string(1, view.PreferredSeparator()) : VQStd::string();
        }

        template<class P>
        VQStd::string Anchor(const P* self)
        {
            return Text(ViewOf(self).RootPath());
        }

        //! From the nearest parent up to the first one that is its own parent.
        template<class P>
        VQStd::vector<PartPath<P>> Parents(const P* self)
        {
            VQStd::vector<PartPath<P>> parents;
            PathView current = ViewOf(self).ParentPath();
            for (;;)
            {
                // Added before the test, so the list has at least one entry, even when the first
                // parent is already its own parent.
                parents.emplace_back(current);
                const PathView next = current.ParentPath();
                // A path that equals its own parent would repeat for ever, so this is what ends
                // the loop.
                if (next == current)
                {
                    break;
                }
                current = next;
            }
            return parents;
        }

        template<class P>
        PartPath<P> Parent(const P* self)
        {
            return PartPath<P>(ViewOf(self).ParentPath());
        }

        template<class P>
        VQStd::string Name(const P* self)
        {
            return Text(ViewOf(self).Filename());
        }

        //! The file name's text after its first dot, cut at each further dot, each piece with its dot.
        template<class P>
        VQStd::vector<VQStd::string> Suffixes(const P* self)
        {
            VQStd::vector<VQStd::string> suffixes;
            // The temporary views end with this statement, but the characters belong to the path
            // behind self, so name stays valid.
            const VQStd::string_view name = ViewOf(self).Filename().Native();
            const std::size_t firstDot = name.find('.');
            // Covers a name without a dot and one whose first dot is its last character, such as
            // "name.": neither has text after the first dot.
            if (firstDot == VQStd::string_view::npos || firstDot + 1 == name.size())
            {
                return suffixes;
            }
            // For "archive.tar.gz" rest starts as "tar.gz"; the loop adds ".tar", then ".gz", and
            // stops because no dot is left.
            VQStd::string_view rest = name.substr(firstDot + 1);
            for (;;)
            {
                const std::size_t dot = rest.find('.');
                VQStd::string suffix(".");
                // On the last piece dot is npos, and substr then takes everything that remains.
                // Between two adjacent dots the piece is empty, so "a..b" gives "." and ".b".
                suffix.append(rest.substr(0, dot));
                suffixes.push_back(std::move(suffix));
                if (dot == VQStd::string_view::npos)
                {
                    break;
                }
                rest = rest.substr(dot + 1);
            }
            return suffixes;
        }

        template<class P>
        VQStd::string Suffix(const P* self)
        {
            return Text(ViewOf(self).Extension());
        }

        template<class P>
        VQStd::string Stem(const P* self)
        {
            return Text(ViewOf(self).Stem());
        }

        template<class P>
        VQStd::string AsPosix(const P* self)
        {
            return ViewOf(self).StringAsPosix();
        }

        template<class P>
        VQStd::string AsUri(const P* self)
        {
            return ViewOf(self).StringAsUri();
        }

        // The pattern takes the path's preferred separator, so a root name such as "C:" is
        // recognised in both or in neither.
        template<class P>
        bool Match(const P* self, VQStd::string_view pattern)
        {
            return ViewOf(self).Match(PathView(pattern, self->PreferredSeparator()));
        }

        template<class P>
        bool IsAbsolute(const P* self)
        {
            return ViewOf(self).IsAbsolute();
        }

        // Answers by comparing leading parts. RelativeTo does not consult this result, so the two
        // are separate questions.
        template<class P>
        bool IsRelativeTo(const P* self, const P& base)
        {
            return ViewOf(self).StartsWithPathParts(PathView(base));
        }

        //! Empty when the path has no form relative to the base.
        template<class P>
        BuiltPath<P> RelativeTo(const P* self, const P& base)
        {
            return BuiltPath<P>(ViewOf(self).RelativeToBase(PathView(base)));
        }

        // Replaces the last part: "a/b.txt" with "c.txt" becomes "a/c.txt". The parent is copied
        // into the result first, so self keeps its text.
        template<class P>
        BuiltPath<P> WithName(const P* self, VQStd::string_view name)
        {
            BuiltPath<P> result(ViewOf(self).ParentPath());
            result /= name;
            return result;
        }

        template<class P>
        BuiltPath<P> WithStem(const P* self, VQStd::string_view stem)
        {
            const PathView view = ViewOf(self);
            // The new name needs storage of its own, as the stem and the extension come from
            // different texts. For "a/b.txt" and the stem "c" it becomes "c.txt", which is then
            // joined to "a". The result owns its text, so this string may end with the function.
            VQStd::string name(stem);
            name.append(view.Extension().Native());
            BuiltPath<P> result(view.ParentPath());
            result /= VQStd::string_view(name);
            return result;
        }

        template<class P>
        BuiltPath<P> WithSuffix(const P* self, VQStd::string_view suffix)
        {
            // The extension is replaced in a copy, because a view cannot edit the text it points
            // into and an owning self should stay as it was.
            BuiltPath<P> result(ViewOf(self));
            result.ReplaceExtension(PathView(suffix, self->PreferredSeparator()));
            return result;
        }

        // The address is raw storage, so the view is built there with placement new instead of
        // being assigned. Its text is empty and only the separator is set. ReflectPurePathView
        // adds this function to the class's constructors.
        void ConstructViewWithSeparator(PathView* address, char separator)
        {
            ::new (static_cast<void*>(address)) PathView(VQStd::string_view(), separator);
        }

        //! A script's class call has one constructor: with the default one it would drop the text it was given.
        //! This one takes no argument (an empty path), a text with an optional one-character separator text, or
        //! another path or view; anything else is reported to the script and leaves an empty path.
        template<class P>
        void ScriptConstructPath(P* address, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(address)) P();
            // The object already exists at this point, so each way out, the error included, leaves
            // a constructed path. The branches below therefore assign to it and must not construct
            // it again.
            const int count = dc.GetNumArguments();
            if (count == 0)
            {
                return;
            }
            const char* text = nullptr;
            const char* separator = nullptr;
            // True only for exactly two arguments whose second is a text of length one. The order
            // of the tests matters: separator is filled by ReadArg and checked for null before its
            // length is taken.
            const bool separatorGiven = count == 2 && dc.IsString(1) && dc.ReadArg(1, separator) && separator &&
                std::char_traits<char>::length(separator) == 1;
            // A second argument that is not a valid separator makes this fail, so it ends in the
            // error below instead of being dropped silently.
            if (dc.IsString(0) && dc.ReadArg(0, text) && text && (count == 1 || separatorGiven))
            {
                *address = separatorGiven ? P(text, separator[0]) : P(text);
                return;
            }
            // A path or view is accepted only on its own; followed by a separator it is reported
            // as an error.
            if (count == 1)
            {
                const P* path = nullptr;
                const PathView* view = nullptr;
                if (dc.ReadArg(0, path) && path)
                {
                    *address = *path;
                    return;
                }
                // Lets an owning path be made from a view. When P is PathView itself, this read
                // asks for the same type as the one above.
                if (dc.ReadArg(0, view) && view)
                {
                    *address = P(*view);
                    return;
                }
            }
            // Without a script context there is nowhere to report to, and the caller just gets the
            // empty path.
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true,
                    "A path is made from nothing, a text with an optional one-character separator, or another path");
            }
        }

        //! A view a script holds points into text that lives in the script: a Lua string or a path object.
        //! The view's object keeps that value alive through its user value, so that the text goes only with it.
        void KeepAliveWith(ScriptDataContext& dc, int viewIndex, int textIndex)
        {
            lua_State* l = dc.GetNativeContext();
            // Made absolute before the push below: an index of -1 would afterwards mean the pushed
            // text and no longer the view.
            viewIndex = lua_absindex(l, viewIndex);
            // Only a full userdata can hold a user value, so a result of another kind is left
            // alone, as is a missing or nil text.
            if (lua_type(l, viewIndex) == LUA_TUSERDATA && !lua_isnoneornil(l, textIndex))
            {
                lua_pushvalue(l, textIndex);
                // This pops the copy pushed above, so the stack is as high as before. There is one
                // slot, and a later call for the same object replaces what it held.
                lua_setiuservalue(l, viewIndex, 1);
            }
        }

        //! A member's generic call has its object first on the stack.
        constexpr int SelfIndex = 1;

        //! The script's view is made over the text (or the path or view) it is given, and keeps it alive.
        void ScriptConstructView(PathView* address, ScriptDataContext& dc)
        {
            // The view has to be built before it can be tied to its text. With no argument its
            // text is empty and there is nothing to hold.
            ScriptConstructPath(address, dc);
            if (dc.GetNumArguments() > 0)
            {
                KeepAliveWith(dc, SelfIndex, dc.GetStartIndex());
            }
        }

        //! The script's view of a path, or a view's parts of its text, keep the object they point into alive.
        template<class P, auto Member>
        void ScriptViewOfSelf(P* self, ScriptDataContext& dc)
        {
            // Must come directly before the tie, which finds the result at the top of the stack as
            // -1. Member is a template argument, so each getter gets a plain function with the
            // signature that the override attribute takes.
            dc.PushResult(Member(self));
            KeepAliveWith(dc, -1, SelfIndex);
        }

        //! Scripts call a property's getter; its override is found on the getter itself.
        void OverrideGetter(BehaviorContext& context, BehaviorClass& behaviorClass, const char* property, void (*replacement)(PathView*, ScriptDataContext&))
        {
            // An unknown property or one without a getter is passed over silently, so the
            // properties must be registered before this is called.
            const auto found = behaviorClass.m_properties.find(property);
            if (found != behaviorClass.m_properties.end() && found->second->m_getter)
            {
                found->second->m_getter->m_attributes.emplace_back(Script::Attributes::MethodOverride,
                    VQ::Internal::CreateBehaviorAttribute(&context, behaviorClass.m_name.c_str(), replacement));
            }
        }

        namespace Attr = Script::Attributes;

        //! The members every script path class has; the builder's last item is the class
        //! itself, so these follow the class-level attributes.
        template<class P, class Builder>
        void ReflectPureMembers(Builder& builder)
        {
            // Works for the view and the owning classes alike, because the templates choose their
            // result types from P.
            builder->Method("__truediv__", &TrueDiv<P>)
                ->Method("__hash__", &Hash<P>)
                ->Method("__str__", &Str<P>);
            if constexpr (!IsView<P>)
            {
                // Attaches to the method added last, so it has to follow "__str__" directly and
                // come before the comparisons.
                builder->Attribute(Attr::Operator, Attr::OperatorType::ToString);
            }
            // The null second function of each property leaves it without a setter, so scripts can
            // read these but not assign them.
            builder->Method("__eq__", &Equal<P>)
                ->Method("__ne__", &NotEqual<P>)
                ->Method("__lt__", &Less<P>)
                ->Method("__gt__", &Greater<P>)
                ->Method("__le__", &LessEqual<P>)
                ->Method("__ge__", &GreaterEqual<P>)
                ->Property("parts", &Parts<P>, nullptr)
                ->Property("drive", &Drive<P>, nullptr)
                ->Property("root", &Root<P>, nullptr)
                ->Property("anchor", &Anchor<P>, nullptr)
                ->Property("parents", &Parents<P>, nullptr)
                ->Property("parent", &Parent<P>, nullptr)
                ->Property("name", &Name<P>, nullptr)
                ->Property("suffixes", &Suffixes<P>, nullptr)
                ->Property("suffix", &Suffix<P>, nullptr)
                ->Property("stem", &Stem<P>, nullptr)
                ->Method("as_posix", &AsPosix<P>)
                ->Method("as_uri", &AsUri<P>)
                ->Method("match", &Match<P>)
                ->Method("is_absolute", &IsAbsolute<P>)
                ->Method("is_relative_to", &IsRelativeTo<P>)
                ->Method("relative_to", &RelativeTo<P>)
                ->Method("with_name", &WithName<P>)
                ->Method("with_stem", &WithStem<P>)
                ->Method("with_suffix", &WithSuffix<P>);
        }

        // Call this right after the class is created. Once a method or property has been added,
        // the attributes would land on that member and not on the class.
        template<class Builder>
        void AddClassAttributes(Builder& builder)
        {
            // The casts make each attribute value a const char* and not a character array.
            builder->Attribute(Attr::Module, static_cast<const char*>("pathlib"))
                ->Attribute(Attr::Category, static_cast<const char*>("FilesystemPath"));
        }

        void ReflectPurePathView(BehaviorContext& context)
        {
            auto builder = context.Class<PathView>("PurePathView");
            AddClassAttributes(builder);
            // Set while the class is still the builder's last item. Script construction then goes
            // through ScriptConstructView, which ties the new view to the text it was given.
            builder->Attribute(Attr::ConstructorOverride, &ScriptConstructView);
            builder->ConstructorWithClass<PathView, const char*>()->ConstructorWithClass<PathView, const char*, char>();
            if (builder.m_class)
            {
                // The constructor that takes only a separator is a free function, so it is wrapped
                // as a method and added to the list by hand. The same list receives the raw
                // pointer made by new.
                builder.m_class->m_constructors.push_back(
                    new VQ::Internal::BehaviorMethodImpl(&ConstructViewWithSeparator, &context, builder.m_class->m_name + "::Constructor"));
            }
            ReflectPureMembers<PathView>(builder);
            if (builder.m_class)
            {
                // These three getters return views into self's text, so each needs the tie. The
                // other members give strings, numbers, flags or fixed paths that own their text.
                // The properties exist only after ReflectPureMembers, which is why this step is
                // last.
                OverrideGetter(context, *builder.m_class, "parts", &ScriptViewOfSelf<PathView, &Parts<PathView>>);
                OverrideGetter(context, *builder.m_class, "parents", &ScriptViewOfSelf<PathView, &Parents<PathView>>);
                OverrideGetter(context, *builder.m_class, "parent", &ScriptViewOfSelf<PathView, &Parent<PathView>>);
            }
        }

        template<class P>
        void ReflectPureOwningPath(BehaviorContext& context, const char* name)
        {
            auto builder = context.Class<P>(name);
            AddClassAttributes(builder);
            // These also belong to the class, so they must precede the members below. The
            // constructor override needs no tie here, because an owning path copies the text it is
            // given.
            builder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &ScriptConstructPath<P>);
            // The template keyword is required because the builder's type depends on P.
            builder->template ConstructorWithClass<P>()
                ->template ConstructorWithClass<P, const P&>()
                ->template ConstructorWithClass<P, const PathView&>()
                ->template ConstructorWithClass<P, VQStd::string_view>()
                ->template ConstructorWithClass<P, VQStd::string_view, char>()
                ->template ConstructorWithClass<P, const char*>()
                ->template ConstructorWithClass<P, const char*, char>()
                ->template ConstructorWithClass<P, char>();
            ReflectPureMembers<P>(builder);
            // Adds what only an owning path offers. The override must directly follow
            // "ToPurePathView" so that it applies to that method. "__div", "__eq" and "__lt" are
            // Lua's metamethod names, bound to the same functions as the longer names, so
            // operators and named calls give the same results.
            builder->Method("c_str", &CStr<P>)
                ->Method("ToPurePathView", &ToView<P>)
                ->Attribute(Attr::MethodOverride, &ScriptViewOfSelf<P, &ToView<P>>)
                ->Method("__div", &TrueDiv<P>)
                ->Method("__eq", &Equal<P>)
                ->Method("__lt", &Less<P>);
        }
    } // namespace

    // The cast gives null for a context of another type, so one function can be called with each
    // kind and only the matching branch runs.
    void PathReflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // PathView is absent here and from the JSON registration: it owns no text, so there
            // would be nowhere to load one into.
            ReflectPathClass<Path>(*serialize);
            ReflectPathClass<FixedMaxPath>(*serialize);
        }
        if (auto* registration = RttiCast<JsonRegistrationContext>(context))
        {
            // A single JSON serializer handles both owning types, registered once with the two
            // type ids.
            registration->Serializer<JsonPathSerializer>()->HandlesTypeId(VqTypeInfo<Path>::Uuid())->HandlesTypeId(VqTypeInfo<FixedMaxPath>::Uuid());
        }
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            ReflectPurePathView(*behavior);
            ReflectPureOwningPath<Path>(*behavior, "PurePath");
            ReflectPureOwningPath<FixedMaxPath>(*behavior, "PureFixedMaxPath");
        }
    }
} // namespace VQ::IO

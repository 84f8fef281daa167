/*
 * Carries the body of AdapterMessage::MatchCallback and the helpers that unpack a callback
 * definition's signature. CallbackSignature turns R(Args...) into a tuple with one storage slot
 * per parameter, ArgumentsToStorage fills the slots from the DOM array, and std::apply hands them
 * to the handler.
 */
#pragma once
// Matching an adapter message against a callback definition: the message's
// name must be the definition's, and its argument array must hold at least the
// callback's parameters in convertible form; the handler then runs with them.

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/RTTI/AttributeDom.h>

#include <tuple>
#include <utility>

namespace VQ::DocumentPropertyEditor
{
    namespace Internal
    {
        // Left undefined, so a definition that is not a callback attribute fails to compile.
        template<class Signature>
        struct CallbackSignature;
        template<class R, class... Args>
        struct CallbackSignature<CallbackAttributeDefinition<R(Args...)>>
        {
            using Result = R;
            using Storage = std::tuple<VQ::Internal::DomArgumentStorage<Args>...>;
            static constexpr std::size_t Count = sizeof...(Args);
        };

        template<class Storage, std::size_t... I>
        bool ArgumentsToStorage(const Dom::Value& arguments, Storage& storage, std::index_sequence<I...>)
        {
            // The fold stops at the first argument that does not convert; the caller has already
            // checked that every index exists.
            return (VQ::Internal::FromDomValue(arguments[I], std::get<I>(storage)) && ...);
        }
    } // namespace Internal

    template<class Definition, class Handler>
    bool AdapterMessage::MatchCallback(const Definition& definition, Dom::Value& result, Handler&& handler) const
    {
        using Signature = Internal::CallbackSignature<std::remove_cvref_t<Definition>>;
        // Each early exit leaves result untouched and the handler uncalled, so one message can be
        // tried against several definitions in turn.
        if (m_messageName != definition.GetName())
        {
            return false;
        }
        // Surplus arguments are ignored: three given for a two-parameter callback can still match.
        if (!m_messageParameters.IsArray() || m_messageParameters.ArraySize() < Signature::Count)
        {
            return false;
        }
        typename Signature::Storage storage;
        if (!Internal::ArgumentsToStorage(m_messageParameters, storage, std::make_index_sequence<Signature::Count>()))
        {
            return false;
        }
        if constexpr (std::is_void_v<typename Signature::Result>)
        {
            std::apply(handler, storage);
            result = Dom::Value();
        }
        else
        {
            result = VQ::Internal::ResultToDomValue(std::apply(handler, storage));
        }
        return true;
    }
} // namespace VQ::DocumentPropertyEditor

#pragma once
// The write-back callbacks of values the reflection adapter shows whole: each
// takes the value a view proposes, writes it into the reflected object and
// returns what the document should show from then on.

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterReflectionImpl.h>

namespace VQ::DocumentPropertyEditor::Internal
{
    ReflectionAdapterReflectionImpl::WriteBackCallback StringWriteBack(VQStd::string* target);
    ReflectionAdapterReflectionImpl::WriteBackCallback BoolWriteBack(bool* target);
    //! Copies an opaque object of the type over the instance through JSON, or loads any other value into it.
    //! With reread set the callback returns the instance as stored again, else the proposed value.
    ReflectionAdapterReflectionImpl::WriteBackCallback ObjectWriteBack(
        void* instance, Uuid typeId, ReflectionAdapterReflectionImpl* impl, bool reread);
    //! The instance in its JSON form with every default written; null when the type is unknown.
    Dom::Value StoreWithDefaults(const void* instance, const Uuid& typeId);
} // namespace VQ::DocumentPropertyEditor::Internal

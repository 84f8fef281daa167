#pragma once
// Component types carried in mime data ("application/x-vantor-zeno-editorcomponenttypes")
// so views can decide whether a drop or paste of components is possible. Payload,
// big-endian: a signed 64-bit count N, then N 64-bit addresses of class records of
// the process-wide serialize context. The addresses mean something only in the
// writing process; a payload from elsewhere (another process's clipboard) could
// name any address, so Get accepts only addresses of class records this process's
// serialize context holds, and rejects the whole payload otherwise.

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/containers.h>

#include <QString>

class QMimeData;

namespace VqToolsFramework
{
    using ClassDataContainer = VQStd::vector<const VQ::Serialize::ClassData*>;

    class ComponentTypeMimeData
    {
    public:
        static QString GetMimeType();

        //! Mime data holding the non-null records, in order; each null entry is asserted.
        static VQStd::unique_ptr<QMimeData> Create(const ClassDataContainer& container);

        //! Fills the list from the payload. False, with the list untouched, for null mime data or a
        //! missing format; false with the list empty for a payload that fails the checks above or
        //! holds no entries.
        static bool Get(const QMimeData* mimeData, ClassDataContainer& container);
    };
} // namespace VqToolsFramework

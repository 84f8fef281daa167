#pragma once
// Lets features take part in drops on widgets they do not own: an item view
// asks the handlers at its own context id whether they accept what is dragged
// over it, and hands them the drop; any other widget hands them its Qt drag
// events. Handlers run from the highest priority down (equal priorities in
// connection order); each sees whether the handlers before it accepted. Qt
// user-interface thread only.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>

#include <QString>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

namespace VqQtComponents
{
    //! What a view tells the handlers about one drop; each view derives its own record,
    //! which a handler recognises by its type (VQ::RttiCast).
    class DragAndDropContextBase
    {
    public:
        VQ_RTTI(DragAndDropContextBase, "{A6537413-BE54-4D43-823A-8A8A17156741}");
        virtual ~DragAndDropContextBase() = default;
    };

    //! The Qt drag events of a widget, for handlers at the widget's context id. A handler
    //! leaves an event alone that an earlier one accepted; to take it, it accepts it.
    class DragAndDropEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        //! The widget's context id, by convention the lower-case CRC-32 of the widget's name.
        using BusIdType = VQ::u32;
        struct HandlerOrderCompare
        {
            bool operator()(const DragAndDropEvents* left, const DragAndDropEvents* right) const
            {
                return left->GetDragAndDropEventsPriority() > right->GetDragAndDropEventsPriority();
            }
        };

        virtual ~DragAndDropEvents() = default;

        virtual int GetDragAndDropEventsPriority() const { return 0; }
        virtual void DragEnter(QDragEnterEvent* /*event*/, DragAndDropContextBase& /*context*/) {}
        virtual void DragMove(QDragMoveEvent* /*event*/, DragAndDropContextBase& /*context*/) {}
        virtual void DragLeave(QDragLeaveEvent* /*event*/) {}
        virtual void Drop(QDropEvent* /*event*/, DragAndDropContextBase& /*context*/) {}
        //! The drop landed on the entry at the path (a folder or a file in one).
        virtual void DropIntoFolder(QDropEvent* /*event*/, DragAndDropContextBase& /*context*/, const QString& /*path*/) {}
    };
    using DragAndDropEventsBus = VQ::EBus<DragAndDropEvents>;

    class DragAndDropItemViewEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        //! The view's context id, by convention the lower-case CRC-32 of the view's name.
        using BusIdType = VQ::u32;
        struct HandlerOrderCompare
        {
            bool operator()(const DragAndDropItemViewEvents* left, const DragAndDropItemViewEvents* right) const
            {
                return left->GetDragAndDropItemViewEventsPriority() > right->GetDragAndDropItemViewEventsPriority();
            }
        };

        virtual ~DragAndDropItemViewEvents() = default;

        virtual int GetDragAndDropItemViewEventsPriority() const { return 0; }
        //! Set accepted when the handler can take the drop described by the context.
        virtual void CanDropItemView(bool& /*accepted*/, DragAndDropContextBase& /*context*/) {}
        //! Set accepted when the handler took the drop.
        virtual void DoDropItemView(bool& /*accepted*/, DragAndDropContextBase& /*context*/) {}
    };
    using DragAndDropItemViewEventsBus = VQ::EBus<DragAndDropItemViewEvents>;

} // namespace VqQtComponents

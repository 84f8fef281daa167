#pragma once
// Lets features take part in drops on item views they do not own: a view asks
// the handlers at its own context id whether they accept what is dragged over
// it, and hands them the drop. Handlers run from the highest priority down
// (equal priorities in connection order); each sees the accepted flag that
// the handlers before it left. Qt user-interface thread only.

#include <VqCore/EBus/EBus.h>

#include <QString>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

namespace VqQtComponents
{
    //! What a view tells the handlers about one drop; each view derives its own record.
    class DragAndDropContextBase
    {
    public:
        virtual ~DragAndDropContextBase() = default;
    };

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

    //! Drags over a widget that lets features take drags it does not know itself; handlers
    //! accept or ignore the Qt events, and see the context the widget passes along.
    class DragAndDropEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        //! The widget's drag context id.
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
} // namespace VqQtComponents

#pragma once
// The handler and router classes of a bus (included by EBus.h). A handler
// derives from the bus interface, so the interface pointer stored in its node
// is the handler itself. Copying a handler connects the copy where the source
// is connected, on a bus whose addresses take more than one handler; moving
// hands the connection over. A constructor connects a handler whose derived
// part is not built yet, so it connects without the bus's connection hook: the
// hook would call into the unfinished object, and the copied state is the
// source's, which the hook has already brought up to date.

#include <VqCore/EBus/EBus.h>

#include <memory>
#include <vector>

namespace VQ::Internal
{
    //! Reports a handler destroyed while connected on a bus with a lock.
    template<class Bus>
    void EBusCheckDisconnectedBeforeDestruction(bool connected)
    {
        if constexpr (Bus::HasLock)
        {
            VQ_Assert(!connected, "EBus handlers must be disconnected prior to destruction on multi-threaded buses with virtual functions");
        }
        else
        {
            VQ_UNUSED(connected);
        }
    }

    //! Where an address takes one handler, a copy connected there would throw out its source, which never asked to
    //! go: copies there start unconnected, and an assigned handler ends unconnected.
    template<class Bus>
    inline constexpr bool EBusCopyConnects = Bus::HandlerPolicy != EBusHandlerPolicy::Single;

    //! The handler of a single-address bus.
    template<class Bus>
    class NonIdHandler : public Bus::InterfaceType
    {
        using Interface = typename Bus::InterfaceType;

    public:
        NonIdHandler() = default;
        NonIdHandler(const NonIdHandler& rhs)
            : Interface(rhs)
        {
            if (EBusCopyConnects<Bus> && rhs.BusIsConnected())
            {
                ConnectUnfinished();
            }
        }
        NonIdHandler(NonIdHandler&& rhs)
            : Interface(static_cast<Interface&&>(rhs))
        {
            if (rhs.BusIsConnected())
            {
                rhs.BusDisconnect();
                ConnectUnfinished();
            }
        }
        NonIdHandler& operator=(const NonIdHandler& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                if (EBusCopyConnects<Bus> && rhs.BusIsConnected())
                {
                    BusConnect();
                }
            }
            return *this;
        }
        NonIdHandler& operator=(NonIdHandler&& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                if (rhs.BusIsConnected())
                {
                    rhs.BusDisconnect();
                    BusConnect();
                }
            }
            return *this;
        }
        ~NonIdHandler()
        {
            EBusCheckDisconnectedBeforeDestruction<Bus>(BusIsConnected());
            BusDisconnect();
        }

        void BusConnect() { Bus::Connect(m_node, this, typename Bus::BusIdType{}); }
        void BusDisconnect()
        {
            if (BusIsConnected())
            {
                Bus::Disconnect(m_node);
            }
        }
        bool BusIsConnected() const { return m_node.m_interface != nullptr; }

    private:
        void ConnectUnfinished() { Bus::Connect(m_node, this, typename Bus::BusIdType{}, false); }

        typename Bus::HandlerNode m_node;
    };

    //! The handler of an addressed bus: connected to one id at a time.
    template<class Bus>
    class IdHandler : public Bus::InterfaceType
    {
        using Interface = typename Bus::InterfaceType;
        using BusIdType = typename Bus::BusIdType;

    public:
        IdHandler() = default;
        IdHandler(const IdHandler& rhs)
            : Interface(rhs)
        {
            if (const BusIdType* id = EBusCopyConnects<Bus> ? rhs.ConnectedId() : nullptr)
            {
                Bus::Connect(m_node, this, *id, false);
            }
        }
        IdHandler(IdHandler&& rhs)
            : Interface(static_cast<Interface&&>(rhs))
        {
            TakeOver(rhs, false);
        }
        IdHandler& operator=(const IdHandler& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                if (const BusIdType* id = EBusCopyConnects<Bus> ? rhs.ConnectedId() : nullptr)
                {
                    BusConnect(*id);
                }
            }
            return *this;
        }
        IdHandler& operator=(IdHandler&& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                TakeOver(rhs, true);
            }
            return *this;
        }
        ~IdHandler()
        {
            EBusCheckDisconnectedBeforeDestruction<Bus>(BusIsConnected());
            BusDisconnect();
        }

        void BusConnect(const BusIdType& id)
        {
            if (const BusIdType* current = ConnectedId())
            {
                if (*current == id)
                {
                    return;
                }
                VQ_Assert(false, "Connecting to a different id on this bus without disconnecting first! Please ensure you call BusDisconnect before calling BusConnect again, or if multiple connections are desired you must use a MultiHandler instead.");
                BusDisconnect();
            }
            Bus::Connect(m_node, this, id);
        }
        void BusDisconnect()
        {
            if (BusIsConnected())
            {
                Bus::Disconnect(m_node);
            }
        }
        void BusDisconnect(const BusIdType& id)
        {
            if (BusIsConnectedId(id))
            {
                Bus::Disconnect(m_node);
            }
        }
        bool BusIsConnected() const { return m_node.m_interface != nullptr; }
        bool BusIsConnectedId(const BusIdType& id) const
        {
            const BusIdType* current = ConnectedId();
            return current && *current == id;
        }

    private:
        const BusIdType* ConnectedId() const
        {
            return (m_node.m_interface && m_node.m_holder) ? &m_node.m_holder->m_busId : nullptr;
        }
        void TakeOver(IdHandler& rhs, bool finished)
        {
            if (const BusIdType* id = rhs.ConnectedId())
            {
                const BusIdType copy = *id;
                rhs.BusDisconnect();
                Bus::Connect(m_node, this, copy, finished);
            }
        }

        typename Bus::HandlerNode m_node;
    };

    //! A handler of an addressed bus that one object connects at many ids.
    template<class Bus>
    class MultiHandler : public Bus::InterfaceType
    {
        using Interface = typename Bus::InterfaceType;
        using BusIdType = typename Bus::BusIdType;
        using Node = typename Bus::HandlerNode;
        using NodeMap = std::conditional_t<Bus::AddressPolicy == EBusAddressPolicy::ById,
            std::unordered_map<BusIdType, std::unique_ptr<Node>>,
            std::map<BusIdType, std::unique_ptr<Node>, typename Bus::AddressOrderCompare>>;

        static_assert(Bus::HasId, "MultiHandler needs an addressed bus");

    public:
        MultiHandler() = default;
        MultiHandler(const MultiHandler& rhs)
            : Interface(rhs)
        {
            ConnectLike(rhs, false);
        }
        MultiHandler(MultiHandler&& rhs)
            : Interface(static_cast<Interface&&>(rhs))
        {
            TakeOver(rhs, false);
        }
        MultiHandler& operator=(const MultiHandler& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                ConnectLike(rhs, true);
            }
            return *this;
        }
        MultiHandler& operator=(MultiHandler&& rhs)
        {
            if (this != &rhs)
            {
                BusDisconnect();
                TakeOver(rhs, true);
            }
            return *this;
        }
        ~MultiHandler()
        {
            EBusCheckDisconnectedBeforeDestruction<Bus>(BusIsConnected());
            BusDisconnect();
        }

        void BusConnect(const BusIdType& id) { ConnectNode(id, true); }
        void BusDisconnect(const BusIdType& id)
        {
            auto found = m_nodes.find(id);
            if (found == m_nodes.end())
            {
                return;
            }
            std::unique_ptr<Node> node = std::move(found->second);
            m_nodes.erase(found);
            Bus::Disconnect(*node);
        }
        void BusDisconnect()
        {
            NodeMap nodes;
            nodes.swap(m_nodes);
            for (auto& entry : nodes)
            {
                Bus::Disconnect(*entry.second);
            }
        }
        bool BusIsConnected() const
        {
            for (const auto& entry : m_nodes)
            {
                if (entry.second->m_interface)
                {
                    return true;
                }
            }
            return false;
        }
        bool BusIsConnectedId(const BusIdType& id) const
        {
            auto found = m_nodes.find(id);
            return found != m_nodes.end() && found->second->m_interface;
        }

    private:
        void ConnectNode(const BusIdType& id, bool finished)
        {
            auto found = m_nodes.find(id);
            if (found != m_nodes.end() && found->second->m_interface)
            {
                return;
            }
            if (found == m_nodes.end())
            {
                found = m_nodes.emplace(id, std::make_unique<Node>()).first;
            }
            Bus::Connect(*found->second, this, id, finished);
        }

        void ConnectLike(const MultiHandler& rhs, bool finished)
        {
            if constexpr (!EBusCopyConnects<Bus>)
            {
                return;
            }
            for (const auto& entry : rhs.m_nodes)
            {
                if (entry.second->m_interface)
                {
                    ConnectNode(entry.first, finished);
                }
            }
        }

        //! The source lets go first: on a bus with one handler per id it would otherwise be replaced as a rival.
        void TakeOver(MultiHandler& rhs, bool finished)
        {
            std::vector<BusIdType> ids;
            for (const auto& entry : rhs.m_nodes)
            {
                if (entry.second->m_interface)
                {
                    ids.push_back(entry.first);
                }
            }
            rhs.BusDisconnect();
            for (const BusIdType& id : ids)
            {
                ConnectNode(id, finished);
            }
        }

        NodeMap m_nodes;
    };

    //! A router: sees every call of the bus before the handlers, in ascending order value.
    template<class Bus>
    class EBusRouter : public Bus::InterfaceType
    {
    public:
        EBusRouter() = default;
        EBusRouter(const EBusRouter&) = delete;
        EBusRouter& operator=(const EBusRouter&) = delete;
        ~EBusRouter() { BusRouterDisconnect(); }

        void BusRouterConnect(int order = 0)
        {
            if (BusRouterIsConnected())
            {
                return;
            }
            m_routerNode.m_order = order;
            Bus::RouterConnect(m_routerNode, this);
        }
        void BusRouterDisconnect()
        {
            if (BusRouterIsConnected())
            {
                Bus::RouterDisconnect(m_routerNode);
            }
        }
        bool BusRouterIsConnected() const { return m_routerNode.m_interface != nullptr; }

    private:
        EBusRouterNode m_routerNode;
    };
} // namespace VQ::Internal

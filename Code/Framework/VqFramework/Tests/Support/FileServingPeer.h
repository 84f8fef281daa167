/*
 * Lets code under test make its file requests through a real connection while the files live in a
 * map. LoopbackPeer passes each frame to Handle, which settles negotiation, logs the request,
 * offers it to the override and otherwise leaves it to Serve. The test and the peer's callback
 * share files, open handles, override and log under m_mutex, which is released before an override
 * runs or an answer is sent. A test checks Connected first, adds its files, runs the code and then
 * reads the log or the files.
 */
#pragma once
// A stand-in asset processor that serves files from memory over a loopback
// connection, published as the process-wide connection for its lifetime. It
// keeps a position per handle as the asset processor does, records every
// request it gets, and lets a test answer particular requests its own way.

#include <VqFramework/Asset/FileAccessMessages.h>
#include <VqFramework/Network/DazazIredizireConnection.h>

#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/WaitFor.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VqFrameworkTest
{
    //! File content whose bytes tell their offsets apart.
    inline std::vector<VQ::u8> Pattern(std::size_t size)
    {
        std::vector<VQ::u8> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
        {
            // The sequence starts 3, 10, 17 and repeats only every 251 bytes, because 7 and 251
            // share no factor. Since 251 is not a usual block size, data from a wrong block shows:
            // offset 0 holds 3, but offset 256 holds 38.
            bytes[i] = static_cast<VQ::u8>((i * 7 + 3) % 251);
        }
        return bytes;
    }

    class FileServingPeer
    {
    public:
        using Header = LoopbackPeer::Header;
        using Bytes = std::vector<VQ::u8>;
        //! Answers a request instead of the file service; false leaves it to the service.
        using Override = std::function<bool(LoopbackPeer& peer, const Header& header, const Bytes& payload)>;

        struct Received
        {
            VQ::u32 m_type;
            // Serve answers a write only when this is not zero.
            VQ::u32 m_serial;
            Bytes m_payload;
        };

        FileServingPeer()
            : m_peer([this](LoopbackPeer& peer, const Header& header, const Bytes& payload) { Handle(peer, header, payload); })
        {
            m_connection.Configure("0xABCDEF01", "pc", "Importer", "Robots");
            m_connection.Connect("127.0.0.1", m_peer.Port());
            // Connecting finishes in the background, so the constructor waits for it. If the wait
            // fails, the connection is not published and Connected stays false, which a test has
            // to check.
            m_connected = WaitFor([this]() { return m_connection.IsConnected(); });
            if (m_connected)
            {
                VqFramework::SocketConnection::SetInstance(&m_connection);
            }
        }

        ~FileServingPeer() { Drop(); }

        bool Connected() const { return m_connected; }

        //! Ends the connection: from now on every request fails at once.
        void Drop()
        {
            // Clears the published connection only if it is still this one, so a connection
            // published later by someone else stays. This also lets the destructor call Drop again
            // after a test has done so.
            if (VqFramework::SocketConnection::GetInstance() == &m_connection)
            {
                VqFramework::SocketConnection::SetInstance(nullptr);
            }
            m_connection.Disconnect(true);
        }

        void AddFile(const std::string& path, Bytes content)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_files[path] = std::move(content);
        }
        // Returns a copy, so the caller can compare it without the lock. An unknown path gives
        // empty content and gets an empty entry in m_files.
        Bytes File(const std::string& path)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_files[path];
        }
        // Applies to requests handled from now on; an empty function hands them all back to the
        // file service.
        void SetOverride(Override handler)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_override = std::move(handler);
        }

        // Returns a copy, so Types, Requests and the tests can walk through it while new requests
        // come in.
        std::vector<Received> Log()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_log;
        }
        void ClearLog()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.clear();
        }
        //! The frame types received since the log was last cleared, in order.
        std::vector<VQ::u32> Types()
        {
            std::vector<VQ::u32> types;
            for (const Received& received : Log())
            {
                types.push_back(received.m_type);
            }
            return types;
        }
        //! The requests of one class received since the log was last cleared, in order.
        template<class Message>
        std::vector<Message> Requests()
        {
            std::vector<Message> requests;
            for (const Received& received : Log())
            {
                if (received.m_type == Message::MessageType)
                {
                    requests.emplace_back();
                    VqFramework::AssetSystem::UnpackMessage(received.m_payload.data(), received.m_payload.size(), requests.back());
                }
            }
            return requests;
        }
        //! Waits until the service has handled this many requests since the log was cleared.
        bool WaitForRequests(std::size_t count)
        {
            // Useful for requests that get no answer, such as close and seek, where the caller has
            // nothing else to wait on. The count comes from the log, which Handle fills before it
            // serves the request.
            return WaitFor([this, count]() { return Log().size() >= count; });
        }

        //! The handle the service gives the next file it opens.
        VQ::u32 NextHandle()
        {
            // Holds only until the next successful open. Handles count up from 1 and are not
            // reused; a failed open answers with handle 0.
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_nextHandle;
        }

    private:
        // Holds the path instead of the content, so two handles on one file share its bytes but
        // each keeps its own position.
        struct OpenFile
        {
            std::string m_path;
            VQ::u64 m_position = 0;
        };

        void Handle(LoopbackPeer& peer, const Header& header, const Bytes& payload)
        {
            using namespace VqFramework::AssetSystem;
            // Settled before the log and the override, so the log holds only what came after the
            // handshake and counts start from zero.
            if (header.m_type == NegotiationMessage::MessageType)
            {
                peer.AnswerNegotiation(header, payload);
                return;
            }
            // Copied under the lock but called outside it: an override may call File, AddFile or
            // Log, and locking the same std::mutex twice on one thread would hang.
            Override handler;
            {
                // Logged before it is answered, so a caller whose answer arrived finds its request here.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_log.push_back({ header.m_type, header.m_serial, payload });
                handler = m_override;
            }
            if (!(handler && handler(peer, header, payload)))
            {
                Serve(peer, header, payload);
            }
        }

        template<class Message>
        static Message Unpack(const Bytes& payload)
        {
            Message message;
            VqFramework::AssetSystem::UnpackMessage(payload.data(), payload.size(), message);
            return message;
        }

        // Carries out one request on the files in memory. Close, seek, writes with serial 0 and
        // types without a branch here get no answer.
        void Serve(LoopbackPeer& peer, const Header& header, const Bytes& payload)
        {
            using namespace VqFramework::AssetSystem;
            // A unique_lock, so that each answering branch can let go before it sends; a caller
            // woken by the answer can then take the lock at once.
            std::unique_lock<std::mutex> lock(m_mutex);
            const VQ::u32 type = header.m_type;
            if (type == FileOpenRequest::MessageType)
            {
                const auto request = Unpack<FileOpenRequest>(payload);
                // Either bit of 0x06 counts as writing: mode 1 gives 1 & 6 = 0 and needs an
                // existing file, mode 2 gives 2 and may create one.
                const bool writing = (request.m_mode & 0x06u) != 0;
                if (!writing && m_files.count(request.m_filePath.c_str()) == 0)
                {
                    lock.unlock();
                    peer.Answer(header, FileOpenResponse(0, 1));
                    return;
                }
                // Adds an empty file if the path is new. Existing content stays, even for writing,
                // and the handle starts at position 0.
                m_files[request.m_filePath.c_str()];
                const VQ::u32 handle = m_nextHandle++;
                m_open[handle] = OpenFile{ request.m_filePath.c_str(), 0 };
                lock.unlock();
                peer.Answer(header, FileOpenResponse(handle, 0));
            }
            else if (type == FileCloseRequest::MessageType)
            {
                m_open.erase(Unpack<FileCloseRequest>(payload).m_fileHandle);
            }
            else if (type == FileReadRequest::MessageType)
            {
                const auto request = Unpack<FileReadRequest>(payload);
                Bytes data;
                // Stays as the answer's code when the handle is not open.
                VQ::u32 code = 2;
                if (OpenFile* file = Find(request.m_fileHandle))
                {
                    const Bytes& content = m_files[file->m_path];
                    // A seek may leave the position past the end, and without this limit the
                    // unsigned subtraction below would wrap around. With 10 bytes, position 8 and
                    // 5 requested, start is 8, count is 2 and the position becomes 10; the next
                    // read returns no bytes, still with code 0.
                    const VQ::u64 start = std::min<VQ::u64>(file->m_position, content.size());
                    const VQ::u64 count = std::min<VQ::u64>(request.m_bytesToRead, content.size() - start);
                    data.assign(content.begin() + start, content.begin() + start + count);
                    file->m_position = start + count;
                    code = 0;
                }
                lock.unlock();
                peer.Answer(header, FileReadResponse(code, data.empty() ? nullptr : data.data(), data.size()));
            }
            else if (type == FileWriteRequest::MessageType)
            {
                const auto request = Unpack<FileWriteRequest>(payload);
                VQ::u32 code = 2;
                VQ::u64 written = 0;
                if (OpenFile* file = Find(request.m_fileHandle))
                {
                    Bytes& content = m_files[file->m_path];
                    const VQ::u64 end = file->m_position + request.m_data.size();
                    // Grows the file but never shortens it. With 10 bytes, position 8 and 5 to
                    // write, end is 13 and bytes 8 to 12 are set. If the position lies past the
                    // end, the gap is filled with zeros.
                    content.resize(std::max<VQ::u64>(content.size(), end));
                    std::copy(request.m_data.begin(), request.m_data.end(), content.begin() + file->m_position);
                    file->m_position = end;
                    written = request.m_data.size();
                    code = 0;
                }
                lock.unlock();
                // The file has been changed by now either way; serial 0 only means that no answer
                // is sent.
                if (header.m_serial != 0)
                {
                    peer.Answer(header, FileWriteResponse(code, written));
                }
            }
            else if (type == FileSeekRequest::MessageType)
            {
                const auto request = Unpack<FileSeekRequest>(payload);
                if (OpenFile* file = Find(request.m_fileHandle))
                {
                    // Mode 0 counts from the start, 1 from the current position and any other
                    // value from the end.
                    const VQ::s64 base = request.m_seekMode == 0 ? 0
                        : request.m_seekMode == 1                ? static_cast<VQ::s64>(file->m_position)
                                                                 : static_cast<VQ::s64>(m_files[file->m_path].size());
                    // Signed until here, so a negative result can be caught. In a 10-byte file, -3
                    // from the end gives 7 and -20 gives 0. There is no upper limit; reads and
                    // writes deal with a position past the end.
                    file->m_position = static_cast<VQ::u64>(std::max<VQ::s64>(0, base + request.m_offset));
                }
            }
            else if (type == FileTellRequest::MessageType)
            {
                OpenFile* file = Find(Unpack<FileTellRequest>(payload).m_fileHandle);
                // Built before the unlock, because file points into m_open, which the mutex
                // guards.
                const FileTellResponse response(file ? 0 : 1, file ? file->m_position : 0);
                lock.unlock();
                peer.Answer(header, response);
            }
            else if (type == FileSizeRequest::MessageType)
            {
                const auto found = m_files.find(Unpack<FileSizeRequest>(payload).m_filePath.c_str());
                const FileSizeResponse response(found != m_files.end() ? 0 : 1, found != m_files.end() ? found->second.size() : 0);
                lock.unlock();
                peer.Answer(header, response);
            }
            else if (type == FileExistsRequest::MessageType)
            {
                const bool exists = m_files.count(Unpack<FileExistsRequest>(payload).m_filePath.c_str()) != 0;
                lock.unlock();
                peer.Answer(header, FileExistsResponse(exists));
            }
            else if (type == FileIsReadOnlyRequest::MessageType)
            {
                // Decided by the path alone, whether or not the file exists. Opening such a path
                // for writing is not refused.
                const bool readOnly = Unpack<FileIsReadOnlyRequest>(payload).m_filePath.starts_with("readonly/");
                lock.unlock();
                peer.Answer(header, FileIsReadOnlyResponse(readOnly));
            }
            else if (type == FileModTimeRequest::MessageType)
            {
                const bool exists = m_files.count(Unpack<FileModTimeRequest>(payload).m_filePath.c_str()) != 0;
                lock.unlock();
                // One fixed time for any file that exists, so a test can expect the exact value; a
                // missing file gives 0.
                peer.Answer(header, FileModTimeResponse(exists ? 1234 : 0));
            }
            else if (type == FileRenameRequest::MessageType)
            {
                const auto request = Unpack<FileRenameRequest>(payload);
                auto node = m_files.extract(request.m_srcPath.c_str());
                node.key() = request.m_destPath.c_str();
                m_files.insert(std::move(node));
                lock.unlock();
                peer.Answer(header, FileRenameResponse(0));
            }
            else if (type == FileCopyRequest::MessageType)
            {
                const auto request = Unpack<FileCopyRequest>(payload);
                // Inserting into a std::map leaves references to other entries valid, so both
                // lookups can stand in one statement.
                m_files[request.m_destPath.c_str()] = m_files[request.m_srcPath.c_str()];
                lock.unlock();
                peer.Answer(header, FileCopyResponse(0));
            }
            else if (type == FindFilesRequest::MessageType)
            {
                const auto request = Unpack<FindFilesRequest>(payload);
                FileList files;
                for (const auto& entry : m_files)
                {
                    // A plain prefix test on the whole path, so "a/b" also finds "a/bc.txt". The
                    // map is sorted, so the answer comes in path order.
                    if (entry.first.starts_with(request.m_path.c_str()))
                    {
                        files.emplace_back(entry.first.c_str());
                    }
                }
                lock.unlock();
                peer.Answer(header, FindFilesResponse(0, files));
            }
        }

        // Call with m_mutex held. The pointer stays good until the handle is closed, and null
        // means the handle is not open.
        OpenFile* Find(VQ::u32 handle)
        {
            const auto found = m_open.find(handle);
            return found == m_open.end() ? nullptr : &found->second;
        }

        std::mutex m_mutex;
        std::map<std::string, Bytes> m_files;
        std::map<VQ::u32, OpenFile> m_open;
        VQ::u32 m_nextHandle = 1;
        Override m_override;
        std::vector<Received> m_log;
        // Declared after the state its callback uses and before the connection that needs its
        // port. Destruction runs the other way, so connection and peer are gone before the files,
        // the log and the mutex.
        LoopbackPeer m_peer;
        VqFramework::AssetSystem::DazazIredizireConnection m_connection;
        bool m_connected = false;
    };
} // namespace VqFrameworkTest

#pragma once
// The networking layer's logging: a message of level N is written when the
// logger's level is at most N, and a tagged debugging message is written at
// level 4 only while its tag is enabled. Arguments are not evaluated when the
// message would not be written. The tag's hash is computed once per call site.

#include <VqCore/Console/ILogger.h>
#include <VqCore/Utils/TypeHash.h>

#include <cstring>

namespace VqNetworking::Log
{
    inline VQ::HashValue32 TagHash(const char* tag)
    {
        return VQ::TypeHash32(reinterpret_cast<const VQ::u8*>(tag), std::strlen(tag));
    }

    //! The logger when it admits the level, else null.
    inline VQ::ILogger* LoggerFor(VQ::LogLevel level)
    {
        VQ::ILogger* logger = VQ::ILogger::Find();
        return logger && logger->GetLogLevel() <= level ? logger : nullptr;
    }

    //! The logger when the tag is enabled, else null.
    inline VQ::ILogger* LoggerForTag(VQ::HashValue32 hash)
    {
        VQ::ILogger* logger = VQ::ILogger::Find();
        return logger && logger->IsTagEnabled(hash) ? logger : nullptr;
    }
} // namespace VqNetworking::Log

#define VQ_NET_LOG(level, format, ...)                                                                            \
    do                                                                                                          \
    {                                                                                                           \
        if (::VQ::ILogger* vqNetLogger = ::VqNetworking::Log::LoggerFor(level))                                 \
        {                                                                                                       \
            vqNetLogger->LogFormatted(level, format, __FILE__, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__);   \
        }                                                                                                       \
    } while (0)

#define VQ_NET_LOG_ERROR(format, ...) VQ_NET_LOG(::VQ::LogLevel::Error, format __VA_OPT__(, ) __VA_ARGS__)
#define VQ_NET_LOG_WARN(format, ...) VQ_NET_LOG(::VQ::LogLevel::Warn, format __VA_OPT__(, ) __VA_ARGS__)
#define VQ_NET_LOG_INFO(format, ...) VQ_NET_LOG(::VQ::LogLevel::Info, format __VA_OPT__(, ) __VA_ARGS__)

#define VQ_NET_LOG_TAGGED(tag, format, ...)                                                                     \
    do                                                                                                          \
    {                                                                                                           \
        static const ::VQ::HashValue32 vqNetTagHash = ::VqNetworking::Log::TagHash(tag);                         \
        if (::VQ::ILogger* vqNetLogger = ::VqNetworking::Log::LoggerForTag(vqNetTagHash))                       \
        {                                                                                                       \
            vqNetLogger->LogFormatted(::VQ::LogLevel::Notice, format, __FILE__, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                                                       \
    } while (0)

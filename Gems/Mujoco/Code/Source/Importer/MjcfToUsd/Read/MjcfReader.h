#pragma once
// The reading side of one model file: the one object every reader of the
// document walk is handed. It fills the model it was given and keeps, as its
// own state, only what the reading needs besides: the files the model
// includes, the content it leaves out, and the request to stop.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mujoco
{
    struct MJCFModel;

    class MJCFReader
    {
    public:
        //! The model and the options outlive the reader.
        MJCFReader(MJCFModel& model, ImportConfig& config);
        MJCFReader(const MJCFReader&) = delete;
        MJCFReader& operator=(const MJCFReader&) = delete;
        ~MJCFReader();

        //! Reads the model file and its includes into the model. Whatever stops
        //! the reading throws MJCFError (MjcfError.h) naming the file, and the
        //! line and element where they are known: a file that does not load as
        //! XML or has no element ("Load mjcf failed: ..."), a folder part of
        //! 2048 bytes or more, and every refusal of the element readers.
        void read(const std::string& path);

        MJCFModel& model() const { return m_model; }
        ImportConfig& config() const { return m_config; }
        //! What the readers leave out of the model, each element reported as met.
        LeftOutContent& leftOut() { return m_leftOut; }
        const LeftOutContent& leftOut() const { return m_leftOut; }
        //! The files the model includes, loaded once each while it is read.
        IncludedFiles& includedFiles();

        //! Asked now and then while the model is read and converted (at bodies
        //! and geoms): once it answers true, the work ends at once with an
        //! MJCFError. The pipeline answers whether MuJoCo has refused the model
        //! meanwhile, since nothing read would be kept then. Unset: never asked.
        void setStopRequest(std::function<bool()> stopRequested);
        //! Throws when the stop request answers true; it is asked at every 64th call only.
        void throwIfStopRequested();

    private:
        MJCFModel& m_model;
        ImportConfig& m_config;
        LeftOutContent m_leftOut;
        std::unique_ptr<IncludedFiles> m_includedFiles;
        std::function<bool()> m_stopRequested;
        std::uint32_t m_stopChecks = 0;
    };
} // namespace mujoco

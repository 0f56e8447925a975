#include "platform/startup/LineTraceFile.h"

namespace {

class TraceFileOutput final : public sim::DumpOutput {
public:
    explicit TraceFileOutput(std::unique_ptr<platform::TraceFile> file) : m_file(std::move(file)) {}
    bool Write(std::string_view text) override { return m_file->Write(text); }
    bool Close() override { return m_file->Close(); }
    std::string Error() const override { return m_file->Error(); }

private:
    std::unique_ptr<platform::TraceFile> m_file;
};

} // namespace

std::unique_ptr<sim::DumpOutput> OpenLineTraceFile(const std::string& path,
                                                   const std::vector<platform::FileInUse>& inUse,
                                                   std::string& error) {
    std::unique_ptr<platform::TraceFile> file = platform::TraceFile::Open(path, inUse, error);
    if (file == nullptr)
        return nullptr;
    return std::make_unique<TraceFileOutput>(std::move(file));
}

#pragma once

#include "engine/pipeline_runner.h"
#include "engine/pipeline_stderr.h"
#include "platform/process/child_process.h"

namespace qv {

struct PipelineCommand {
    ChildCommand command;
    // The API keys handed to the pipeline, kept out of what its output leaves behind.
    SecretRedactor redactor;
};

// The interpreter running scripts/run_pipeline.py with the task's arguments, the Python, model,
// font, service, data-folder and translation-settings variables. Fails with "Pipeline script not
// found: {}" or the interpreter's error.
Result<PipelineCommand> build_pipeline_command(PipelineRun const& run);

} // namespace qv

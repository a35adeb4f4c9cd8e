// Stands in for the system's file dialogs while it lives: answers every
// dialog with `answer` and records what was asked.
#pragma once

#include <string>
#include <vector>

#include "foundation/FileDialog.h"

class ScriptedFileDialog : public FileDialogPresenter_i {
public:
    ScriptedFileDialog() : previous(setFileDialogPresenter(this)) {}
    ~ScriptedFileDialog() override { setFileDialogPresenter(previous); }
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    std::string present(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }

    std::string answer;
    std::vector<FileDialogRequest> requests;

private:
    FileDialogPresenter_i* previous;
};

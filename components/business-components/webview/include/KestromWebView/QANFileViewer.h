#pragma once
// Shows a file to the user in the desktop's file manager.
//
//   if (!QANFileViewer::activateFileViewerSelectingFile("/home/u/Downloads/a.zip")) ...
//
// The file manager is asked to show the file selected (ShowItems of the freedesktop
// org.freedesktop.FileManager1 service on the session bus); when no file manager answers, the
// folder holding the file is opened with the desktop's handler for folders instead. GUI thread.

#include <string>

class QANFileViewer {
  public:
    // False when the path is empty or neither way worked.
    static bool activateFileViewerSelectingFile(const std::string& path);
};

#pragma once
// The page modules every program's pages share: "application", "basicInfo", "clientInfo",
// "cloginManager", "directory", "file", "systemFeedback", "ui" and "window".
//
//   QANRegisterLibraryPageModules();   // done while every program that links the library loads
//
// Registering again changes nothing; the store extends "application" and "window" afterwards
// with QANJSAPIManager::extendModuleClass.

void QANRegisterLibraryPageModules();

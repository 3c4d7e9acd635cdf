#include "KestromJSAPI/QANLibraryPageModules.h"

#include "KestromJSAPI/QANApplicationModule.h"
#include "KestromJSAPI/QANBasicInfoModule.h"
#include "KestromJSAPI/QANCLoginManagerModule.h"
#include "KestromJSAPI/QANClientInfoModule.h"
#include "KestromJSAPI/QANDirectoryModule.h"
#include "KestromJSAPI/QANFeedBackModule.h"
#include "KestromJSAPI/QANFileModule.h"
#include "KestromJSAPI/QANUIModule.h"
#include "KestromJSAPI/QANWindowModule.h"
#include "KestromWebView/QANJSAPIManager.h"

void QANRegisterLibraryPageModules() {
    QANJSAPIManager::registerModuleClass<QANApplicationModule>();
    QANJSAPIManager::registerModuleClass<QANBasicInfoModule>();
    QANJSAPIManager::registerModuleClass<QANClientInfoModule>();
    QANJSAPIManager::registerModuleClass<QANCLoginManagerModule>();
    QANJSAPIManager::registerModuleClass<QANDirectoryModule>();
    QANJSAPIManager::registerModuleClass<QANFileModule>();
    QANJSAPIManager::registerModuleClass<QANFeedBackModule>();
    QANJSAPIManager::registerModuleClass<QANUIModule>();
    QANJSAPIManager::registerModuleClass<QANWindowModule>();
}

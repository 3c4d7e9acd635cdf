#include "StorvaneCore/QANSentuSource.h"

#include "QANMacSentu/QANMacSentu.h"

QANSentuSource QANSentuSource::system() {
    return {[] { return QANMacSentu::sharedInstance().getSentu36(); },
            [](Answer answer) {
                QANMacSentu::sharedInstance().getSENTUWithBlock(
                    [answer = std::move(answer)](const std::string&, const std::string& sentu36) {
                        if (answer) answer(sentu36);
                    });
            }};
}

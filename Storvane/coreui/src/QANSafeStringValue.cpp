#include "StorvaneCoreUI/QANSafeStringValue.h"

#include <exception>

#include "StoreLog.h"

namespace {

constexpr const char* kTag = "NSTextField+SafeStringValue";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// Sets the text; false (logged) when setting it threw.
bool trySet(QLabel* field, const QString& text, const QString& name, const QString& context) {
    try {
        field->setText(text);
        return true;
    } catch (const std::exception& e) {
        STORE_LOG_ERROR(kTag, "[%@] ❌ 设置stringValue时发生异常: %@, context=%@",
                        utf8(name).constData(), e.what(), utf8(context).constData());
    } catch (...) {
        STORE_LOG_ERROR(kTag, "[%@] ❌ 设置stringValue时发生异常: %@, context=%@",
                        utf8(name).constData(), "unknown", utf8(context).constData());
    }
    return false;
}

}  // namespace

void QANSafeStringValue::qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                                const QString& fallbackValue,
                                                const QString& fieldName, const QString& context) {
    if (!field) return;
    const QString name = fieldName.isEmpty() ? QStringLiteral("UnknownField") : fieldName;
    const QString where = context.isEmpty() ? QStringLiteral("UnknownContext") : context;
    QString text;
    bool replaced = true;
    if (!value.isValid() || value.isNull()) {
        text = fallbackValue;
        STORE_LOG_WARN(kTag, "[%@] ⚠️ value 为 nil，使用兜底值='%@' context=%@",
                       utf8(name).constData(), utf8(text).constData(), utf8(where).constData());
    } else if (value.typeId() != QMetaType::QString) {
        text = value.toString();
        if (text.isEmpty()) text = fallbackValue;
        STORE_LOG_WARN(kTag,
                       "[%@] ⚠️ value 不是NSString类型: %@，转换后='%@' context=%@",
                       utf8(name).constData(), value.typeName(), utf8(text).constData(),
                       utf8(where).constData());
    } else {
        text = value.toString();
        replaced = false;
    }
    if (trySet(field, text, name, where)) {
        if (replaced) {
            STORE_LOG_INFO(kTag, "[%@] ✅ 已设置兜底值='%@' context=%@", utf8(name).constData(),
                           utf8(text).constData(), utf8(where).constData());
        } else {
            STORE_LOG_DEBUG(kTag, "[%@] ✅ 已设置正常值='%@' context=%@", utf8(name).constData(),
                            utf8(text).constData(), utf8(where).constData());
        }
        return;
    }
    try {
        field->setText(QString());
        STORE_LOG_INFO(kTag, "[%@] ✅ 异常后成功设置空字符串 context=%@", utf8(name).constData(),
                       utf8(where).constData());
    } catch (...) {
        STORE_LOG_ERROR(kTag, "[%@] ❌ 连空字符串都无法设置: %@, context=%@", utf8(name).constData(),
                        "unknown", utf8(where).constData());
    }
}

void QANSafeStringValue::qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                                const QString& fieldName, const QString& context) {
    qan_safeSetStringValue(field, value, QString(), fieldName, context);
}

void QANSafeStringValue::qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                                const QString& context) {
    if (!field) return;
    QString name = field->objectName();
    if (name.isEmpty()) name = field->accessibleName();
    if (name.isEmpty()) {
        name = QStringLiteral("TextField_%1").arg(reinterpret_cast<quintptr>(field), 0, 16);
    }
    qan_safeSetStringValue(field, value, QString(), name, context);
}

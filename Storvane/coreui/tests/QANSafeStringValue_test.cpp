#include "StorvaneCoreUI/QANSafeStringValue.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

TEST(QANSafeStringValue, AnyValueEndsAsText) {
    storvane::testing::StoreTestEnvironment env;
    QLabel field;
    const struct {
        QVariant value;
        QString fallback;
        QString shown;
        const char* logged;
    } cases[] = {
        {QVariant(QStringLiteral("正常")), "x", "正常", "[name] ✅ 已设置正常值='正常' context=Ctx"},
        {QVariant(), "兜底", "兜底",
         "[name] ⚠️ value 为 nil，使用兜底值='兜底' context=Ctx"},
        {QVariant(42), "", "42",
         "[name] ⚠️ value 不是NSString类型: int，转换后='42' context=Ctx"},
        {QVariant(QVariantList{}), "fb", "fb", "[name] ✅ 已设置兜底值='fb' context=Ctx"},
    };
    for (const auto& c : cases) {
        QANSafeStringValue::qan_safeSetStringValue(&field, c.value, c.fallback, "name", "Ctx");
        EXPECT_EQ(field.text(), c.shown);
        EXPECT_NE(env.logs.text().find(c.logged), std::string::npos) << c.logged;
    }

    QANSafeStringValue::qan_safeSetStringValue(&field, QVariant(), "", "");
    EXPECT_TRUE(env.logs.contains(
        3, "[UnknownField] ⚠️ value 为 nil，使用兜底值='' context=UnknownContext"));

    QLabel unnamed;
    QANSafeStringValue::qan_safeSetStringValue(&unnamed, QVariant(1.5), "Ctx");
    EXPECT_TRUE(env.logs.contains(3, "[TextField_"));
    field.setObjectName("titleLabel");
    QANSafeStringValue::qan_safeSetStringValue(&field, QVariant(), "Ctx");
    EXPECT_TRUE(env.logs.contains(3, "[titleLabel] ⚠️ value 为 nil"));
}

}  // namespace

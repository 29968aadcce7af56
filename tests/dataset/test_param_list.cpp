// The parameter list of a numbered query: packed from a dataset's parameters and read back, and
// the lists that are no parameter list refused.

#include "dataset/DataSetError.h"
#include "dataset/ParamList.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(ParamList, NoParametersTravelAsNull)
{
    // No parameters pack to a null variant, not an empty list. Unpacking takes both that null and
    // an invalid QVariant as no parameters.
    EXPECT_EQ(PackParamList(Params()).metaType(), QMetaType::fromType<std::nullptr_t>());
    EXPECT_TRUE(UnpackParamList(QVariant::fromValue(nullptr)).IsEmpty());
    EXPECT_TRUE(UnpackParamList(QVariant()).IsEmpty());
}

TEST(ParamList, EachParameterIsSevenValuesInOrder)
{
    Params params;
    params.CreateParam(FieldType::DateTime, "custid").value = 1001;  // declared one type, carrying another
    params.CreateParam(FieldType::String, "SetActive");
    params.CreateParam(FieldType::Largeint, "dtStart").value = qlonglong(1781600000);

    // Each parameter packs as its own seven-value list, beginning with the name and the value.
    const QVariantList packed = PackParamList(params).toList();
    ASSERT_EQ(packed.size(), 3);
    EXPECT_EQ(packed[0].toList(), (QVariantList{"custid", 1001, 11, 1, 0, 0, 0}));
    EXPECT_EQ(packed[1].toList()[1].metaType(), QMetaType::fromType<std::nullptr_t>()) << "a parameter without value is null";

    const Params unpacked = UnpackParamList(packed);
    ASSERT_EQ(unpacked.Count(), 3);
    EXPECT_EQ(unpacked[0].value, QVariant(1001));
    // The declared DateTime comes back even though the value is an int, so the type travels apart
    // from the value.
    EXPECT_EQ(unpacked[0].dataType, FieldType::DateTime);
    // A null value unpacks as an invalid QVariant.
    EXPECT_FALSE(unpacked[1].value.isValid());
    EXPECT_EQ(unpacked[2].value, QVariant(qlonglong(1781600000)));
}

TEST(ParamList, ListsOfAnotherShapeAreRefused)
{
    const QVariantList good{"custid", 1, 3, 1, 0, 0, 0};
    // Copies the valid element, changes one position, and wraps it as a one-parameter list, so
    // each case breaks exactly one rule.
    const auto changed = [&](int index, const QVariant &value) {
        QVariantList element = good;
        element[index] = value;
        return QVariant(QVariantList{QVariant(element)});
    };
    // Refused shapes: text instead of a list, a parameter that is not a list, a parameter of three
    // values, a name that is not text, a type of 99 or given as text, and position 3 set to 7.
    const QVariant cases[] = {
        QVariant(QStringLiteral("custid=1")),
        QVariant(QVariantList{1}),
        QVariant(QVariantList{QVariant(QVariantList{"custid", 1, 3})}),
        changed(0, 17),
        changed(2, 99),
        changed(2, QStringLiteral("int")),
        changed(3, 7),
    };
    for (const QVariant &list : cases)
        EXPECT_THROW(UnpackParamList(list), DataSetError) << qPrintable(list.toString());
}

}  // namespace

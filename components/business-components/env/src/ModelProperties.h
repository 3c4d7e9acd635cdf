#pragma once
// Declares a model field under its own name: QAN_PROPERTY(rotation) in a declareProperties.

#define QAN_PROPERTY(field) list.add(#field, field)

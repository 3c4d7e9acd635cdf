#pragma once
// Errors of Boost's file-system and mapped-file facilities become Fatal records with the tag
// "tarn::comm" and the text "boost exception:<message>" instead of escaping as exceptions.
//
//   boost::system::error_code ec;
//   boost::filesystem::create_directories(dir, ec);
//   if (ec) ReportBoostError(ec);

#include <exception>

#include <boost/system/error_code.hpp>

void ReportBoostError(const std::exception& error);
void ReportBoostError(const boost::system::error_code& error);

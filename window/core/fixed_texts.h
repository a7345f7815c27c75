// Every fixed text that both windows show, written once.
#pragma once

namespace ostrel::text {

inline constexpr const char16_t *Caption = u"IP地址查询工具";
inline constexpr const char16_t *Option1 = u"IP=>地址";
inline constexpr const char16_t *Label1 = u"查询字段:";
inline constexpr const char16_t *cmSearch = u"查询";
inline constexpr const char16_t *cmLocalIP = u"本机外网IP";
inline constexpr const char16_t *cmVersion = u"版本信息";
inline constexpr const char16_t *cmExtract = u"解压";
inline constexpr const char16_t *cmExit = u"退出";
// The link line: this, one blank and the site's host.
inline constexpr const char16_t *Copyright = u"请告知我们错误的IP地址、新IP地址,以便及时更新,谢谢!";

inline constexpr const char16_t *EmptyInput = u"请输入IP数据!";
inline constexpr const char16_t *InvalidIp = u"非法IP地址";
inline constexpr const char16_t *UnknownData = u"未知数据";

inline constexpr const char16_t *NoDatabase = u"打开IP数据库错误!";
inline constexpr const char16_t *NoDatabaseAdvice = u"请把本程序和IP数据库放置在同一个目录下。";
inline constexpr const char16_t *DatabaseRefused = u"无法读取";
// Why a database file was refused, one text for each reason of the engine's load check.
inline constexpr const char16_t *RefusedHeaderCutShort = u"文件头不完整";
inline constexpr const char16_t *RefusedNotIpdb = u"不是IPDB格式的文件";
inline constexpr const char16_t *RefusedVersionTooHigh = u"不支持的IPDB版本";
inline constexpr const char16_t *RefusedOffsetWidth = u"偏移宽度不在1到8字节之间";
inline constexpr const char16_t *RefusedKeyWidth = u"IP字段宽度超过127字节";
inline constexpr const char16_t *RefusedIndexPastEnd = u"索引起点在文件之外 (文件不完整或已损坏)";
inline constexpr const char16_t *RefusedIndexCutShort = u"索引超出文件 (文件不完整或已损坏)";
inline constexpr const char16_t *RefusedLastEntryBeforeFirst = u"索引首尾颠倒";
inline constexpr const char16_t *RefusedNegativeRecordCount = u"记录数为负数";
inline constexpr const char16_t *RefusedNegativeHeaderLength = u"文件头长度为负数";
inline constexpr const char16_t *RefusedRecordLength = u"记录长度不在1到4096字节之间";
inline constexpr const char16_t *RefusedDescriptorsPastEnd = u"字段说明超出文件末尾";
inline constexpr const char16_t *RefusedFieldBeyondRecord = u"所用字段超出记录末尾";

inline constexpr const char16_t *PublicAddressHeading = u"        本机当前IP";
inline constexpr const char16_t *CouldNotConnect = u"无法连接到 ";
inline constexpr const char16_t *NoAnswerWithin = u"没有回答, 已等待 ";
inline constexpr const char16_t *Seconds = u" 秒";
inline constexpr const char16_t *Milliseconds = u" 毫秒";
inline constexpr const char16_t *ServerStatus = u"服务器回答了错误状态 ";
inline constexpr const char16_t *NotAnAddress = u"回答不是IP地址: ";
inline constexpr const char16_t *EmptyAnswer = u"回答是空的";
inline constexpr const char16_t *CutShort = u"回答不完整";
inline constexpr const char16_t *NotHttp = u"回答不是HTTP";
inline constexpr const char16_t *ClosedWithoutAnswer = u"连接被关闭";
inline constexpr const char16_t *TooManyRedirects = u"重定向过多";
inline constexpr const char16_t *QueryCancelled = u"查询已取消";

// A Host in Ostrel.ini that is no host: the first, the value, the second, the host used.
inline constexpr const char16_t *RefusedHost = u"Ostrel.ini 中 [Site] 的 Host 设置无效: ";
inline constexpr const char16_t *SiteNotSet = u"未设置查询站点: 请在 Ostrel.ini 的 [Site] 中填写 Host";
inline constexpr const char16_t *UsingHost = u", 已改用 ";

inline constexpr const char16_t *NoBrowser = u"无法打开浏览器, 请手动访问: ";

}  // namespace ostrel::text

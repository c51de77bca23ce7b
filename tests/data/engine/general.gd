ZXGENDICT 1
Title=General English-Russian
apple=yabloko

house=dom
water=voda
